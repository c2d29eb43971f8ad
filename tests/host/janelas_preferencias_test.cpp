/*
 * Drives the preferences window on a fake application and reads back the window settings and
 * events that the fake records. The fixture makes the test thread the main one and holds the GLib
 * context, so direct calls take effect before they return, while windows opened by a command from
 * another thread appear once `laco::rodar_ate` turns the loop. The cases cover building the
 * window, bringing an open one forward, passing a category to it, and sending the manual to a
 * document window instead.
 */
#include "janelas/carga.hpp"
#include "janelas/preferencias.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "falsos.hpp"
#include "framework/tarefas.hpp"
#include "geometria/rastro.hpp"
#include "idioma_forcado.hpp"
#include "janelas/acao_menu.hpp"
#include "janelas/filas.hpp"
#include "laco_principal.hpp"
#include "lib/tabela_de_comandos.hpp"
#include "pasta_temporaria.hpp"

namespace {

using framework::Json;
using testing::HasSubstr;

struct JanelaDePreferencias : ::testing::Test {
  // Declared first, released last: nothing handed over runs after the app
  // is gone.
  laco::DonoDoContexto contexto;
  // Members are destroyed in reverse order, so this outlives `app`, which is declared after it.
  temporario::Dados dados;
  falsos::AppFalso app;
  // `lancar` stores the work instead of starting it, so a test can look at the state before it
  // runs `threads[0]()` itself.
  std::vector<std::function<void()>> threads;
  janelas::Lancador lancar = [this](std::function<void()> f) { threads.push_back(std::move(f)); };

  void SetUp() override {
    // The test thread plays the main loop: window work asked for from it
    // runs inline, and from other threads once the loop is turned.
    ASSERT_TRUE(contexto.dono());
    // Has to come before the first window call of a test, or that call would not count as made
    // from the main thread.
    framework::tarefas::marcar_thread_principal();
    app.registrar(std::make_shared<janelas::PendingFiles>());
    app.registrar(std::make_shared<janelas::PendingRefusals>());
    app.registrar(std::make_shared<janelas::PendingAction>());
    app.registrar(std::make_shared<geometria::Rastros>());
    app.registrar([] {
      // No look outlives the test's application.
      auto v = std::make_shared<janelas::VigiasDeCarga>();
      // Drops the callback it is given, so no timed check fires during a test.
      v->agendar = [](std::chrono::milliseconds, std::function<void()>) {};
      return v;
    }());
  }

  // Sends a command through the real dispatcher as if window `rotulo` had called it, then blocks
  // until the fake reply is filled. The pair holds success first, then the value or the error.
  std::tuple<bool, Json> chamar(const std::string& nome, Json args, const std::string& rotulo = "main") {
    auto r = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c{nome, std::move(args), rotulo, &app, r};
    EXPECT_TRUE(lib::despachar_comando(c));
    auto res = r->esperar();
    return {res->first, res->second};
  }
  // Null while no such window exists, since casting a null pointer gives null. Fetch it again
  // after `destruir`, because a kept pointer would refer to the old window.
  falsos::JanelaFalsa* prefs() { return static_cast<falsos::JanelaFalsa*>(app.janela("prefs")); }
  // `app.eventos` keeps growing during a test, so the counts taken from this are running totals
  // rather than those of the last call.
  std::vector<falsos::AppFalso::Evento> eventos_de_categoria() {
    std::vector<falsos::AppFalso::Evento> r;
    for (const auto& e : app.eventos)
      if (e.nome == "kl://prefs-cat") r.push_back(e);
    return r;
  }
};

TEST_F(JanelaDePreferencias, BuiltHiddenThenShownWithoutSavedGeometry) {
  // Each round ends by destroying the window. Otherwise the second language would meet an open
  // window and record no new settings.
  for (bool portugues : {true, false}) {
    IdiomaForcado idioma(portugues);
    app.configs.clear();
    janelas::abrir_preferencias(app);
    ASSERT_EQ(app.configs.size(), 1u);
    const auto& c = app.configs[0];
    EXPECT_EQ(c.rotulo, "prefs");
    EXPECT_EQ(c.endereco, "index.html?prefs=1");
    EXPECT_EQ(c.titulo, portugues ? "Configurações" : "Settings");
    EXPECT_EQ(std::tie(c.largura, c.altura, c.largura_minima, c.altura_minima), std::make_tuple(760, 560, 660, 440));
    EXPECT_TRUE(c.redimensionavel);
    EXPECT_FALSE(c.visivel) << "shown once fitted";
    EXPECT_FALSE(c.minimizavel);
    EXPECT_FALSE(c.recebe_arquivos);
    EXPECT_FALSE(c.titulo_da_pagina);
    ASSERT_NE(prefs(), nullptr);
    EXPECT_TRUE(prefs()->visivel());
    EXPECT_EQ(prefs()->focada_vezes, 1);
    prefs()->destruir();
  }
  EXPECT_TRUE(eventos_de_categoria().empty()) << "a new page reads its category from its address";
}

TEST_F(JanelaDePreferencias, ACategoryGoesInTheAddressOfANewWindowAndAsAnEventToAnOpenOne) {
  janelas::abrir_preferencias_na(app, "arquivos");
  ASSERT_EQ(app.configs.size(), 1u);
  EXPECT_EQ(app.configs[0].endereco, "index.html?prefs=1&cat=arquivos");
  EXPECT_TRUE(eventos_de_categoria().empty());

  // Minimised and hidden at once, so the next call has to undo both. The focus count goes from 1
  // at building to 2 here, then to 3 for the call without a category.
  prefs()->minimizar();
  prefs()->esconder();
  janelas::abrir_preferencias_na(app, "atualizacoes");
  EXPECT_EQ(app.configs.size(), 1u) << "at most one";
  EXPECT_FALSE(prefs()->minimizada());
  EXPECT_TRUE(prefs()->visivel());
  EXPECT_EQ(prefs()->focada_vezes, 2);
  ASSERT_EQ(eventos_de_categoria().size(), 1u);
  EXPECT_EQ(eventos_de_categoria()[0].alvo, "prefs");
  EXPECT_EQ(eventos_de_categoria()[0].payload, Json("atualizacoes"));

  janelas::abrir_preferencias(app);
  EXPECT_EQ(prefs()->focada_vezes, 3);
  EXPECT_EQ(eventos_de_categoria().size(), 1u) << "without a category it only comes forward";

  // A word that is not one of the page's own cannot change the address.
  prefs()->destruir();
  // Unescaped, this word would add a second parameter `b` to the address. Here `&` becomes %26,
  // `=` becomes %3D and the space %20. `back()` is needed because the settings of the first window
  // are still in the list.
  janelas::abrir_preferencias_na(app, "a&b=c d");
  EXPECT_EQ(app.configs.back().endereco, "index.html?prefs=1&cat=a%26b%3Dc%20d");
}

TEST_F(JanelaDePreferencias, AWindowThatCannotBeBuiltIsLogged) {
  // Made before the call, so that it catches what the failure writes to standard error.
  temporario::ErroPadrao log;
  app.falhar_criacao = true;
  janelas::abrir_preferencias(app);
  EXPECT_EQ(app.janela("prefs"), nullptr);
  EXPECT_EQ(log.texto(), "[prefs] não deu para abrir a janela: falha ao criar\n");
}

// The command answers at once and opens the window from a thread of its own;
// only the editor chooser's category passes.
TEST_F(JanelaDePreferencias, OpenCommand) {
  // "atualizacoes" works when `abrir_preferencias_na` is called directly, yet the command drops it
  // and opens the window without a category. A null category counts as none.
  struct Caso {
    Json args;
    std::string endereco;
  } casos[] = {
      {Json::object(), "index.html?prefs=1"},
      {Json{{"cat", nullptr}}, "index.html?prefs=1"},
      {Json{{"cat", "atualizacoes"}}, "index.html?prefs=1"},
      {Json{{"cat", "arquivos"}}, "index.html?prefs=1&cat=arquivos"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args.dump());
    app.configs.clear();
    EXPECT_EQ(chamar("kl_open_prefs_window", c.args), std::make_tuple(true, Json(nullptr)));
    // The window is built on the main thread, which is this one, so it appears while the loop is
    // being turned here.
    ASSERT_TRUE(laco::rodar_ate([&] { return prefs() != nullptr; }));
    EXPECT_EQ(app.configs.at(0).endereco, c.endereco);
    prefs()->destruir();
  }
  // A category of the wrong type is an error that names the argument, unlike an unknown word,
  // which is dropped quietly.
  auto [ok, erro] = chamar("kl_open_prefs_window", Json{{"cat", 3}});
  EXPECT_FALSE(ok);
  EXPECT_THAT(erro.get<std::string>(), HasSubstr("`cat`"));
}

TEST_F(JanelaDePreferencias, SettingsOnTheMenuOpensItFromAThreadOfItsOwn) {
  app.abrir("main");
  janelas::acao_menu(app, "settings", lancar);
  EXPECT_EQ(app.janela("prefs"), nullptr) << "not on the thread of menu events";
  ASSERT_EQ(threads.size(), 1u);
  threads[0]();
  ASSERT_NE(prefs(), nullptr);
  EXPECT_EQ(app.configs.at(0).endereco, "index.html?prefs=1");
  // The host handles this entry itself; forwarding it to the page of "main" as a menu event would
  // show up here.
  for (const auto& e : app.eventos) EXPECT_NE(e.nome, "kl://menu");
}

TEST_F(JanelaDePreferencias, TheManualGoesToADocumentWindow) {
  app.abrir("main");
  // The preferences window has the focus and is also the caller, so neither fact may decide where
  // the manual goes.
  app.abrir("prefs").foco = true;
  EXPECT_EQ(chamar("kl_open_manual", Json::object(), "prefs"), std::make_tuple(true, Json(nullptr)));
  ASSERT_EQ(app.eventos.size(), 1u);
  EXPECT_EQ(app.eventos[0].alvo, "main");
  EXPECT_EQ(app.eventos[0].nome, "kl://menu");
  EXPECT_EQ(app.eventos[0].payload, Json("manual"));

  // Only "prefs" open: a document window is made with the manual waiting.
  app.janela("main")->destruir();
  EXPECT_EQ(chamar("kl_open_manual", Json::object(), "prefs"), std::make_tuple(true, Json(nullptr)));
  // The window exists before it is placed, shown and focused, all in the
  // same turn of work: the test ends only once that turn is over.
  ASSERT_TRUE(laco::rodar_ate([&] {
    auto* w2 = static_cast<falsos::JanelaFalsa*>(app.janela("w2"));
    return w2 != nullptr && w2->focada_vezes > 0;
  }));
  // A page still to be loaded would miss an event, so the action is left in the queue under the
  // new window's label.
  EXPECT_EQ(app.estado<janelas::PendingAction>()->por_rotulo["w2"], "manual");
}

}  // namespace
