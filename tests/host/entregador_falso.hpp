#pragma once
// Stands in for the desktop while it lives: records what would have been
// opened or revealed, and answers a chosen failure.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/entregar.hpp"

namespace falsos {

struct EntregadorFalso : platform::Entregador {
  EntregadorFalso() { platform::trocar_entregador(this); }
  ~EntregadorFalso() override { platform::trocar_entregador(nullptr); }

  std::optional<std::string> abrir_com_app_padrao(const std::string& caminho) override {
    std::lock_guard lk(trava);
    abertos.push_back(caminho);
    return falha;
  }
  std::optional<std::string> revelar(const std::string& caminho) override {
    std::lock_guard lk(trava);
    revelados.push_back(caminho);
    return falha;
  }

  std::mutex trava;
  std::vector<std::string> abertos, revelados;
  std::optional<std::string> falha;
};

}  // namespace falsos
