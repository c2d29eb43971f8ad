#pragma once
// Stands in for the desktop of one application: records what would have been
// opened or revealed, and answers a chosen failure.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "platform/entregar.hpp"

namespace falsos {

struct EntregadorFalso : platform::Entregador {
  // Registers itself as the desktop of `app`, which must not outlive it.
  explicit EntregadorFalso(framework::App& app) { juntar(app); }

  platform::Feito abrir_com_app_padrao(const std::string& caminho) override {
    std::lock_guard lk(trava);
    abertos.push_back(caminho);
    return resposta();
  }
  platform::Feito revelar(const std::string& caminho, FalhaDepois falhou_depois) override {
    std::lock_guard lk(trava);
    revelados.push_back(caminho);
    depois = std::move(falhou_depois);
    return resposta();
  }

  std::mutex trava;
  std::vector<std::string> abertos, revelados;
  std::optional<std::string> falha;
  FalhaDepois depois;  // of the last reveal

 private:
  platform::Feito resposta() const {
    if (falha) return platform::falha(*falha);
    return {};
  }
  // Not owned by the application: the test holds it.
  void juntar(framework::App& app) {
    app.registrar(std::shared_ptr<platform::Entregador>(std::shared_ptr<void>(), this));
  }
};

}  // namespace falsos
