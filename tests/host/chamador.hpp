#pragma once
// Page calls through the dispatcher, JSON in and JSON out, with the allowed
// roots and the data folder fresh for each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "alcance/raizes.hpp"
#include "falsos.hpp"
#include "framework/tarefas.hpp"
#include "lib/despacho.hpp"
#include "pasta_temporaria.hpp"

namespace chamador {

inline void esvaziar_raizes() {
  auto& r = app_lib::alcance::RAIZES_PERMITIDAS;
  std::lock_guard lk(r.trava);
  r.arquivos.clear();
  r.pastas.clear();
  r.bookmarks.clear();
}

struct Resposta {
  bool ok = false;
  fw::Json valor;
};

// The reading error as the page receives it.
inline fw::Json erro_leitura(const std::string& codigo, const std::string& mensagem) {
  fw::Json e = fw::Json::object();
  e["codigo"] = codigo;
  e["mensagem"] = mensagem;
  e["pasta"] = nullptr;
  return e;
}

class Comandos : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::tarefas::marcar_thread_principal();
    esvaziar_raizes();
  }
  void TearDown() override { esvaziar_raizes(); }

  Resposta chamar(const std::string& nome, fw::Json args, const std::string& rotulo = "main") {
    auto r = std::make_shared<falsos::RespostaFalsa>();
    fw::Chamada c{nome, std::move(args), rotulo, &app, r};
    EXPECT_TRUE(app_lib::despachar_comando(c)) << nome << " is not a command";
    auto res = r->esperar();
    if (!res) {
      ADD_FAILURE() << nome << " never answered";
      return {};
    }
    return {res->first, std::move(res->second)};
  }

  // Lists paths as allowed roots, the way a dialog or a drop does.
  void permitir(std::vector<std::string> caminhos) { app_lib::alcance::registrar_aberturas(caminhos); }

  temporario::Dados dados;
  temporario::Pasta pasta;
  falsos::AppFalso app;
};

}  // namespace chamador
