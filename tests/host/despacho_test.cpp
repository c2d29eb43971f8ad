#include "lib/despacho.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "falsos.hpp"
#include "framework/tarefas.hpp"
#include "menu/menu.hpp"

namespace {

using app_lib::despachar_comando;
using fw::Json;

struct Chamador {
  falsos::AppFalso app;

  // Sends a call as the bridge would and answers (taken, ok, value).
  std::tuple<bool, bool, Json> chamar(const std::string& nome, std::optional<Json> args = Json::object(),
                                      const std::string& rotulo = "main") {
    auto r = std::make_shared<falsos::RespostaFalsa>();
    fw::Chamada c;
    c.nome = nome;
    c.args = std::move(args);
    c.rotulo = rotulo;
    c.app = &app;
    c.resposta = r;
    bool tomada = despachar_comando(c);
    if (!tomada) return {false, false, nullptr};
    auto res = r->esperar();
    if (!res) return {true, false, "sem resposta"};
    EXPECT_EQ(r->vezes, 1);
    return {true, res->first, res->second};
  }
};

TEST(Despacho, SelectsOnlyExactNames) {
  Chamador c;
  for (const char* nome : {"kl_x", "kl_log ", "KL_LOG", "kl_lo", "kl_version_", "kl_log_and_a_very_long_name_", ""}) {
    SCOPED_TRACE(nome);
    EXPECT_FALSE(std::get<0>(c.chamar(nome)));
  }
  EXPECT_EQ(app_lib::selecionar("kl_version")->nome, "kl_version");
  EXPECT_EQ(app_lib::selecionar("kl_versio"), nullptr);
}

TEST(Despacho, AnswersAndDecodingFailures) {
  Chamador c;
  struct Caso {
    const char* nome;
    Json args;
    bool ok;
    Json valor;
  };
  const Caso casos[] = {
      {"kl_version", Json::object(), true, "1.68.0"},
      {"kl_version", Json::array(), true, "1.68.0"},
      {"kl_build_info", Json::object(), true, Json{{"canal", "site"}}},
      {"kl_log", Json{{"level", 3}, {"message", "m"}}, false,
       "invalid args `level` for command `kl_log`: invalid type: integer `3`, expected a string"},
      {"kl_log", Json{{"level", "info"}}, false,
       "invalid args `message` for command `kl_log`: command kl_log missing required key message"},
      {"kl_log", Json::array({"info", "m"}), false,
       "invalid args `level` for command `kl_log`: command kl_log missing required key level"},
      {"kl_lookup_dictionary", Json::object(), false,
       "invalid args `termo` for command `kl_lookup_dictionary`: command kl_lookup_dictionary missing required key "
       "termo"},
      {"kl_lookup_dictionary", Json{{"termo", "casa"}, {"extra", 1}}, false, "dicionário só existe no macOS"},
      {"kl_open_external", Json{{"url", "mailto:a@b.c"}}, false, "Só http e https são abertos no navegador."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.nome) + " " + caso.args.dump());
    auto [tomada, ok, valor] = c.chamar(caso.nome, caso.args);
    EXPECT_TRUE(tomada);
    EXPECT_EQ(ok, caso.ok);
    EXPECT_EQ(valor, caso.valor);
  }
}

TEST(Despacho, BytesPayloadFailsEveryNamedArgument) {
  Chamador c;
  auto [tomada, ok, valor] = c.chamar("kl_log", std::nullopt);
  EXPECT_TRUE(tomada);
  EXPECT_FALSE(ok);
  EXPECT_EQ(valor, "invalid args `level` for command `kl_log`: command kl_log expected a value for key level but "
                   "the IPC call used a bytes payload");
  EXPECT_EQ(std::get<2>(c.chamar("kl_version", std::nullopt)), "1.68.0");
}

TEST(Despacho, ShowWindowShowsOnlyAHiddenWindow) {
  Chamador c;
  auto& main = c.app.abrir("main");
  auto [t1, ok1, v1] = c.chamar("kl_show_window");
  EXPECT_TRUE(ok1);
  EXPECT_EQ(v1, nullptr);
  EXPECT_TRUE(main.visivel());
  c.chamar("kl_show_window");
  EXPECT_EQ(main.mostrada, 1);
  // A label with no window still answers null.
  EXPECT_TRUE(std::get<1>(c.chamar("kl_show_window", Json::object(), "w7")));
}

TEST(Despacho, RecentFilesReplaceTheMenusListAsSentAndRebuildTheBar) {
  fw::tarefas::marcar_thread_principal();
  Chamador c;
  const Json dez = Json::array({"/r/0.md", "/r/1.md", "/r/2.md", "/r/3.md", "/r/4.md", "/r/5.md", "/r/6.md",
                                "/r/7.md", "/r/8.md", "/r/8.md"});
  auto [tomada, ok, valor] = c.chamar("kl_set_recent_files", Json{{"paths", dez}});
  EXPECT_TRUE(ok);
  EXPECT_EQ(valor, nullptr);
  {
    std::lock_guard lk(app_lib::menu::recentes().trava);
    // Kept exactly as sent: the page owns the limit and the order.
    EXPECT_EQ(Json(app_lib::menu::recentes().itens), dez);
  }
  // The rebuild ran on this (main) thread and shows the first eight.
  ASSERT_FALSE(c.app.menu.empty());
  int entradas = 0;
  std::function<void(const std::vector<fw::ItemDeMenu>&)> contar = [&](const auto& itens) {
    for (const auto& i : itens) {
      if (i.id.rfind("recent-", 0) == 0 && i.id != "recent-clear") ++entradas;
      contar(i.filhos);
    }
  };
  contar(c.app.menu);
  EXPECT_EQ(entradas, 8);

  auto [t2, ok2, v2] = c.chamar("kl_set_recent_files", Json::object());
  EXPECT_FALSE(ok2);
  EXPECT_EQ(v2, "invalid args `paths` for command `kl_set_recent_files`: command kl_set_recent_files missing "
                "required key paths");
  c.chamar("kl_set_recent_files", Json{{"paths", Json::array()}});
  std::lock_guard lk(app_lib::menu::recentes().trava);
  EXPECT_TRUE(app_lib::menu::recentes().itens.empty());
}

TEST(Despacho, InterruptedBlockingPartKeepsTheCommandsErrorKind) {
  using app_lib::TipoDeErro;
  EXPECT_EQ(app_lib::erro_de_interrupcao(TipoDeErro::Texto), "A leitura não chegou ao fim.");
  Json leitura = app_lib::erro_de_interrupcao(TipoDeErro::Leitura);
  EXPECT_EQ(leitura["codigo"], "io");
  EXPECT_EQ(leitura["mensagem"], "A leitura não chegou ao fim.");
  EXPECT_TRUE(leitura.contains("pasta"));
}

}  // namespace
