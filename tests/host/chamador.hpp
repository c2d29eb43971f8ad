#pragma once
// Page calls through the dispatcher, JSON in and JSON out, with allowed roots
// and a data folder of each test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "alcance/raizes.hpp"
#include "entregador_falso.hpp"
#include "falsos.hpp"
#include "framework/tarefas.hpp"
#include "geometria/rastro.hpp"
#include "lib/tabela_de_comandos.hpp"
#include "pasta_temporaria.hpp"
#include "prefs/prefs.hpp"

namespace chamador {

struct Resposta {
  bool ok = false;
  framework::Json valor;
};

// The reading error as the page receives it.
inline framework::Json erro_leitura(const std::string& codigo, const std::string& mensagem) {
  framework::Json e = framework::Json::object();
  e["codigo"] = codigo;
  e["mensagem"] = mensagem;
  e["pasta"] = nullptr;
  return e;
}

class Comandos : public ::testing::Test {
 protected:
  Comandos() {
    app.registrar(raizes);
    app.registrar(std::make_shared<geometria::Rastros>());
  }
  void SetUp() override {
    framework::tarefas::marcar_thread_principal();
  }

  Resposta chamar(const std::string& nome, framework::Json args, const std::string& rotulo = "main") {
    auto r = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c{nome, std::move(args), rotulo, &app, r};
    EXPECT_TRUE(lib::despachar_comando(c)) << nome << " is not a command";
    auto res = r->esperar();
    if (!res) {
      ADD_FAILURE() << nome << " never answered";
      return {};
    }
    return {res->first, std::move(res->second)};
  }

  // The writing commands answer only with quick edit switched on.
  void ligar_edicao() {
    auto p = std::make_shared<prefs::Estado>();
    prefs::Prefs pr;
    pr.editar_habilitado = true;
    ASSERT_TRUE(prefs::gravar(*p, pr).ok());
    app.registrar(p);
  }

  // Lists paths as allowed roots, the way a dialog or a drop does.
  void permitir(std::vector<std::string> caminhos) { alcance::registrar_aberturas(caminhos, *raizes); }

  // The lists as they stand.
  std::vector<std::string> arquivos_permitidos() {
    std::lock_guard lk(raizes->trava);
    return raizes->arquivos;
  }
  std::vector<std::string> pastas_permitidas() {
    std::lock_guard lk(raizes->trava);
    return raizes->pastas;
  }

  temporario::Dados dados;
  temporario::Pasta pasta;
  falsos::AppFalso app;
  std::shared_ptr<alcance::RaizesPermitidas> raizes = std::make_shared<alcance::RaizesPermitidas>();
};

// Commands run over files in one allowed folder, "raiz", inside the test's own.
class ComRaiz : public Comandos {
 protected:
  void SetUp() override {
    Comandos::SetUp();
    raiz = pasta / "raiz";
    std::filesystem::create_directories(raiz);
    permitir({raiz});
  }
  std::string arquivo(const std::string& nome, std::string_view conteudo) {
    const std::string c = raiz + "/" + nome;
    temporario::escrever(c, conteudo);
    return c;
  }
  Resposta ler(const std::string& caminho) { return chamar("kl_read_file", framework::Json{{"path", caminho}}); }

  std::string raiz;
};

}  // namespace chamador
