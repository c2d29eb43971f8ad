/*
 * Runs commands through the dispatcher against a fake application and checks which names are
 * taken, the exact JSON answered and that a taken call is answered once. A test fills a
 * framework::Chamada by hand, either with ready JSON or with text passed through
 * framework::ler_argumentos, and dispatches it. The answer arrives in a falsos::RespostaFalsa, so
 * the code waits with esperar before it reads the answer count, as a body may run on another
 * thread. State that a command works on, such as the menu lists, is registered in the fake
 * application before the call. The last test builds a despacho::Despachante of its own, so that
 * bodies which throw can be tried in each form.
 */
#include "lib/tabela_de_comandos.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "alcance/raizes.hpp"
#include "falsos.hpp"
#include "framework/mensagem.hpp"
#include "framework/tarefas.hpp"
#include "menu/menu.hpp"

namespace {

using lib::despachar_comando;
using framework::Json;

// One fake application with menu lists already registered, so a test only has to name a command
// and its arguments. Later calls on the same object see what earlier ones left behind.
struct Chamador {
  falsos::AppFalso app;
  // The initialiser registers the lists in app, so app has to stay declared above this member:
  // members are built in declaration order. The pointer is kept here as well, to let a test look
  // at the lists a command changed.
  std::shared_ptr<menu::ListasDoMenu> listas = [this] {
    auto l = std::make_shared<menu::ListasDoMenu>();
    app.registrar(l);
    return l;
  }();

  // Sends a call as the bridge would and answers (taken, ok, value).
  std::tuple<bool, bool, Json> chamar(const std::string& nome, std::optional<Json> args = Json::object(),
                                      const std::string& rotulo = "main") {
    // A fresh reply for each call, so that vezes counts the answers to this call alone. It is
    // shared because the call holds it too.
    auto r = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c;
    c.nome = nome;
    c.args = std::move(args);
    c.rotulo = rotulo;
    c.app = &app;
    c.resposta = r;
    bool tomada = despachar_comando(c);
    // A name that was not taken returns before the wait, since no answer is coming. The second
    // element means nothing in that case.
    if (!tomada) return {false, false, nullptr};
    auto res = r->esperar();
    // An empty wait becomes a taken but failed call with its own text, which then shows up in the
    // comparison of the calling test.
    if (!res) return {true, false, "sem resposta"};
    EXPECT_EQ(r->vezes, 1);
    return {true, res->first, res->second};
  }
};

TEST(Despacho, SelectsOnlyExactNames) {
  Chamador c;
  // Near misses of real names: a trailing space, other letter case, one letter short, one
  // underscore too many, a long name that starts with a real one, and the empty name. A match by
  // prefix or without regard to case would take some of them.
  for (const char* nome : {"kl_x", "kl_log ", "KL_LOG", "kl_lo", "kl_version_", "kl_log_and_a_very_long_name_", ""}) {
    SCOPED_TRACE(nome);
    EXPECT_FALSE(std::get<0>(c.chamar(nome)));
  }
  EXPECT_EQ(lib::despachante().selecionar("kl_version")->nome, "kl_version");
  // An unknown name gives a null pointer, not an entry that fails later.
  EXPECT_EQ(lib::despachante().selecionar("kl_versio"), nullptr);
}

TEST(Despacho, AnswersAndDecodingFailures) {
  Chamador c;
  struct Caso {
    const char* nome;
    Json args;
    bool ok;
    Json valor;
  };
  // The `kl_log` rows fix the order of decoding: `level` is looked at before `message`, so
  // `message` is reported only once `level` is good. An array has no named keys, so its first
  // named argument counts as missing, while `kl_version`, which names none, accepts it. The row
  // with `extra` gets past decoding and reaches the command's own refusal, which shows that
  // unknown keys are ignored.
  const Caso casos[] = {
      {"kl_version", Json::object(), true, KELVARO_VERSAO_DO_BUILD},
      {"kl_version", Json::array(), true, KELVARO_VERSAO_DO_BUILD},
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

// A call as the bridge makes it from the argument text the page sent.
framework::Chamada chamada_de_texto(falsos::AppFalso& app, const std::string& nome, const std::string& texto,
                             std::shared_ptr<falsos::RespostaFalsa> r) {
  framework::Chamada c;
  c.nome = nome;
  auto lidos = framework::ler_argumentos(texto);
  // Parsed JSON moves into args; otherwise the reason goes into ilegiveis and args is left unset.
  // The dispatcher needs that reason to name the field in its error.
  if (auto* v = std::get_if<Json>(&lidos)) c.args = std::move(*v);
  else c.ilegiveis = std::get<framework::ArgumentosIlegiveis>(lidos);
  c.rotulo = "main";
  c.app = &app;
  c.resposta = std::move(r);
  return c;
}

TEST(Despacho, UnreadableArgumentsGetTheCommandsArgumentErrorInEveryForm) {
  falsos::AppFalso app;
  app.registrar(std::make_shared<alcance::RaizesPermitidas>());
  // The limit is 512 levels and the object around the field counts as one. With 511 arrays inside
  // it, raso reaches exactly 512 and is read; fundo is far beyond.
  const std::string fundo = std::string(55000, '[') + std::string(55000, ']');
  const std::string raso = std::string(511, '[') + std::string(511, ']');
  struct Caso {
    const char* nome;
    std::string texto;
    bool ok;
    Json valor;
  };
  // An error names the field in which reading stopped, or `args` when the text is an array and has
  // no field names. In the `kl_log` row the 34th byte is the quote that closes the string, just
  // after a high surrogate with no partner.
  const Caso casos[] = {
      // On the blocking pool, which copied the arguments into its task.
      {"kl_are_dirs", "{\"paths\":[],\"extra\":" + fundo + "}", false,
       "invalid args `extra` for command `kl_are_dirs`: nested more than 512 levels deep"},
      {"kl_are_dirs", "{\"paths\":[],\"extra\":" + raso + "}", true, Json::array()},
      // Synchronous, with the deep field one the command ignores.
      {"kl_lookup_dictionary", "{\"termo\":\"x\",\"extra\":" + fundo + "}", false,
       "invalid args `extra` for command `kl_lookup_dictionary`: nested more than 512 levels deep"},
      {"kl_lookup_dictionary", "{\"termo\":\"x\",\"extra\":" + raso + "}", false, "dicionário só existe no macOS"},
      {"kl_log", R"({"level":"info","message":"\ud800"})", false,
       "invalid args `message` for command `kl_log`: malformed JSON at byte 34"},
      // Even a command without arguments refuses what it cannot read.
      {"kl_version", "[" + fundo + "]", false,
       "invalid args `args` for command `kl_version`: nested more than 512 levels deep"},
  };
  for (const auto& caso : casos) {
    // The deep texts are over 110,000 characters long, so the trace keeps their first 40.
    SCOPED_TRACE(std::string(caso.nome) + " " + caso.texto.substr(0, 40));
    auto r = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c = chamada_de_texto(app, caso.nome, caso.texto, r);
    ASSERT_TRUE(despachar_comando(c));
    auto res = r->esperar();
    ASSERT_TRUE(res);
    EXPECT_EQ(r->vezes, 1);
    EXPECT_EQ(res->first, caso.ok);
    EXPECT_EQ(res->second, caso.valor);
  }
  // Unknown names stay unknown, whatever their arguments.
  auto r = std::make_shared<falsos::RespostaFalsa>();
  framework::Chamada c = chamada_de_texto(app, "kl_nada", "{\"x\":" + fundo + "}", r);
  // The name is looked up before the arguments are judged, so the unreadable text produces no
  // answer here.
  EXPECT_FALSE(despachar_comando(c));
}

TEST(Despacho, BytesPayloadFailsEveryNamedArgument) {
  Chamador c;
  // No JSON at all stands for a bytes payload. The error speaks of `level` because it is the first
  // argument decoded; a command that decodes none, as below, still succeeds.
  auto [tomada, ok, valor] = c.chamar("kl_log", std::nullopt);
  EXPECT_TRUE(tomada);
  EXPECT_FALSE(ok);
  EXPECT_EQ(valor, "invalid args `level` for command `kl_log`: command kl_log expected a value for key level but "
                   "the IPC call used a bytes payload");
  EXPECT_EQ(std::get<2>(c.chamar("kl_version", std::nullopt)), KELVARO_VERSAO_DO_BUILD);
}

TEST(Despacho, ShowWindowShowsOnlyAHiddenWindow) {
  Chamador c;
  auto& main = c.app.abrir("main");
  auto [t1, ok1, v1] = c.chamar("kl_show_window");
  EXPECT_TRUE(ok1);
  EXPECT_EQ(v1, nullptr);
  EXPECT_TRUE(main.visivel());
  c.chamar("kl_show_window");
  // The second call found the window visible already, so the count stays at 1.
  EXPECT_EQ(main.mostrada, 1);
  // A label with no window still answers null.
  EXPECT_TRUE(std::get<1>(c.chamar("kl_show_window", Json::object(), "w7")));
}

TEST(Despacho, RecentFilesReplaceTheMenusListAsSentAndRebuildTheBar) {
  // Has to come before the call: the menu is rebuilt on the main thread, and marking this one lets
  // the rebuild finish before the call returns, with no loop to run.
  framework::tarefas::marcar_thread_principal();
  Chamador c;
  // Ten paths, the last two equal, so that both a shortened list and one without duplicates would
  // differ from what was sent.
  const Json dez = Json::array({"/r/0.md", "/r/1.md", "/r/2.md", "/r/3.md", "/r/4.md", "/r/5.md", "/r/6.md",
                                "/r/7.md", "/r/8.md", "/r/8.md"});
  auto [tomada, ok, valor] = c.chamar("kl_set_recent_files", Json{{"paths", dez}});
  EXPECT_TRUE(ok);
  EXPECT_EQ(valor, nullptr);
  {
    // The block releases the mutex before the next command, which works on the same list.
    std::lock_guard lk(c.listas->recentes.trava);
    // Kept exactly as sent: the page owns the limit and the order.
    EXPECT_EQ(Json(c.listas->recentes.itens), dez);
  }
  // The rebuild ran on this (main) thread and shows the first eight.
  ASSERT_FALSE(c.app.menu.empty());
  int entradas = 0;
  // A std::function, because the lambda calls itself to walk the submenus. `recent-clear` shares
  // the prefix of the file entries and is left out of the count.
  std::function<void(const std::vector<framework::ItemDeMenu>&)> contar = [&](const auto& itens) {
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
  // An empty array is a valid value that clears the list, unlike the missing key above.
  c.chamar("kl_set_recent_files", Json{{"paths", Json::array()}});
  std::lock_guard lk(c.listas->recentes.trava);
  EXPECT_TRUE(c.listas->recentes.itens.empty());
}

TEST(Despacho, InterruptedBlockingPartKeepsTheCommandsErrorKind) {
  using despacho::TipoDeErro;
  // The text kind is a bare string, while the reading kind wraps the same sentence in an object.
  EXPECT_EQ(despacho::json(despacho::erro_de_interrupcao(TipoDeErro::Texto)), "A leitura não chegou ao fim.");
  Json leitura = despacho::json(despacho::erro_de_interrupcao(TipoDeErro::Leitura));
  EXPECT_EQ(leitura["codigo"], "io");
  EXPECT_EQ(leitura["mensagem"], "A leitura não chegou ao fim.");
  EXPECT_TRUE(leitura.contains("pasta"));
}

// A body that throws: on the blocking pool its blocking part died, which has
// its fixed text; elsewhere the answer names the failure. Either way in the
// command's own error form, answered once.
TEST(Despacho, AnExceptionInABodyAnswersInTheCommandsErrorForm) {
  using despacho::Forma;
  using despacho::TipoDeErro;
  framework::tarefas::marcar_thread_principal();
  auto lanca = [](const framework::Chamada&, const despacho::Argumentos&) -> despacho::Resultado {
    throw std::runtime_error("disco em chamas");
  };
  // An int carries no message, so the answer has to fall back on a fixed wording.
  auto lanca_outra = [](const framework::Chamada&, const despacho::Argumentos&) -> despacho::Resultado { throw 42; };
  auto longo = [](const framework::Chamada&, const despacho::Argumentos&) -> despacho::Resultado {
    throw std::runtime_error(std::string(100'000, 'x'));
  };
  // A local table, so these names exist only here. The forms and error kinds are mixed so that the
  // wording, which follows the form, and the shape, which follows the kind, are checked apart.
  const despacho::Despachante d({
      {"kl_imediato", Forma::Imediato, TipoDeErro::Texto, lanca},
      {"kl_tarefa", Forma::Tarefa, TipoDeErro::Texto, lanca_outra},
      {"kl_leitura", Forma::Imediato, TipoDeErro::Leitura, lanca},
      {"kl_escrita", Forma::Tarefa, TipoDeErro::Escrita, lanca},
      {"kl_bloqueante", Forma::Bloqueante, TipoDeErro::Texto, lanca},
      {"kl_bloq_leitura", Forma::Bloqueante, TipoDeErro::Leitura, lanca_outra},
      {"kl_bloq_escrita", Forma::Bloqueante, TipoDeErro::Escrita, lanca},
      {"kl_longo", Forma::Imediato, TipoDeErro::Texto, longo},
  });
  const std::string interrompida = "A leitura não chegou ao fim.";
  const struct {
    const char* nome;
    Json erro;
  } casos[] = {
      {"kl_imediato", "Falha interna em kl_imediato: disco em chamas"},
      {"kl_tarefa", "Falha interna em kl_tarefa: exceção desconhecida"},
      {"kl_leitura", Json{{"codigo", "io"}, {"mensagem", "Falha interna em kl_leitura: disco em chamas"}, {"pasta", nullptr}}},
      {"kl_escrita", Json{{"tipo", "io"}, {"msg", "Falha interna em kl_escrita: disco em chamas"}}},
      {"kl_bloqueante", interrompida},
      {"kl_bloq_leitura", Json{{"codigo", "io"}, {"mensagem", interrompida}, {"pasta", nullptr}}},
      {"kl_bloq_escrita", Json{{"tipo", "io"}, {"msg", interrompida}}},
  };
  falsos::AppFalso app;
  auto chamar = [&](const char* nome) {
    auto r = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c;
    c.nome = nome;
    c.args = Json::object();
    c.rotulo = "main";
    c.app = &app;
    c.resposta = r;
    EXPECT_TRUE(d.despachar(c));
    auto res = r->esperar();
    EXPECT_EQ(r->vezes, 1);
    return res;
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    auto res = chamar(caso.nome);
    ASSERT_TRUE(res);
    EXPECT_FALSE(res->first);
    // Both sides are turned into text first, so what is compared is the serialised answer.
    EXPECT_EQ(framework::json_texto(res->second), framework::json_texto(caso.erro));
  }
  // Whatever the exception carries, only its start reaches the page.
  auto res = chamar("kl_longo");
  ASSERT_TRUE(res);
  const std::string texto = res->second.get<std::string>();
  EXPECT_TRUE(texto.starts_with("Falha interna em kl_longo: xxx"));
  EXPECT_TRUE(texto.ends_with("…"));
  // The message was 100,000 bytes. The size is in bytes, where the closing ellipsis takes three.
  EXPECT_LT(texto.size(), 1000u);
}

}  // namespace
