/*
 * Checks the in-memory side of writing: which tabs are unsaved, how a writing error is spelled for
 * the page and the log, and what happens when a window doesn't answer a close or quit request.
 * Commands are called straight from their table against a fake application, and the shared writing
 * state is inspected afterwards. The handshake tests run without real waiting: a request only
 * queues its watchdog, the test schedules events on a fake clock, and running the watchdog then
 * plays those events while it sleeps. Events therefore have to be scheduled before the watchdog is
 * run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "escrita/comandos.hpp"
#include "escrita/erro.hpp"
#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"
#include "falsos.hpp"
#include "framework/tarefas.hpp"
#include "pasta_temporaria.hpp"
#include "platform/idioma.hpp"

namespace {

using namespace escrita;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ms = std::chrono::milliseconds;

// Runs a command's body on the calling thread, with a hand-made call in place of one from a page.
// `rotulo` is the label of the window that appears to be calling, which is how commands such as
// the close acknowledgement know whose request they settle.
despacho::Resultado chamar(framework::App& app, std::string_view nome, const std::string& rotulo,
                          framework::Json args = framework::Json::object()) {
  for (const auto& c : comandos()) {
    if (c.nome != nome) continue;
    framework::Chamada ch;
    ch.nome = std::string(nome);
    ch.args = args;
    ch.rotulo = rotulo;
    ch.app = &app;
    // `a` is given a pointer into `ch.args`, so `ch` has to live until the body returns.
    despacho::Argumentos a(nome, &*ch.args);
    return c.corpo(ch, a);
  }
  // An unknown name fails the test but still returns a default result, so the caller goes on to
  // its own expectations.
  ADD_FAILURE() << "no command " << nome;
  return {};
}

// ----- unsaved tabs ----------------------------------------------------------

TEST(EscritaAbasSujas, LabelsThenPathsInByteOrderOnlyForOpenWindows) {
  AbasSujas sujas;
  sujas["w2"] = {"c.txt"};
  sujas["main"] = {"b.txt", "a.txt"};
  sujas["w10"] = {"z.txt"};
  sujas["w3"] = {"fechada.txt"};
  sujas["prefs"] = {"C:\\b.txt", "c:\\a.txt", "\xC3\xA9.txt", "z.txt"};
  // The order of the open labels passed in doesn't matter. Labels sort as bytes, so "w10" comes
  // before "w2" because '1' is less than '2'; "w3" has a path but isn't open, so it is dropped.
  // Paths sort the same way: 'C' (0x43), 'c' (0x63), 'z' (0x7A), then the first byte of é (0xC3),
  // which has to compare as unsigned to come last.
  const auto lista = abas_sujas_abertas(sujas, {"w2", "main", "prefs", "w10"});
  EXPECT_THAT(lista, ElementsAre(AbaSuja{"main", "a.txt"}, AbaSuja{"main", "b.txt"}, AbaSuja{"prefs", "C:\\b.txt"},
                                 AbaSuja{"prefs", "c:\\a.txt"}, AbaSuja{"prefs", "z.txt"},
                                 AbaSuja{"prefs", "\xC3\xA9.txt"}, AbaSuja{"w10", "z.txt"},
                                 AbaSuja{"w2", "c.txt"}));
  EXPECT_TRUE(abas_sujas_abertas(sujas, {"w9"}).empty());
}

TEST(EscritaAbasSujas, TheQuitPayloadIsAnArrayOfLabelAndPath) {
  EXPECT_EQ(framework::json_texto(json_das_abas({{"main", "a.txt"}, {"w2", "c.txt"}})),
            R"([{"label":"main","path":"a.txt"},{"label":"w2","path":"c.txt"}])");
  EXPECT_EQ(framework::json_texto(json_das_abas({})), "[]");
}

TEST(EscritaAbasSujas, SetDirtyKeepsALabelOnlyWhileItHasPaths) {
  falsos::AppFalso app;
  auto e = std::make_shared<EstadoEscrita>();
  app.registrar(e);
  app.registrar(std::make_shared<alcance::RaizesPermitidas>());
  app.abrir("main");
  app.abrir("w2");

  auto suja = [&](const std::string& rotulo, const std::string& path, bool valor) {
    auto r = chamar(app, "kl_set_dirty", rotulo, {{"path", path}, {"valor", valor}});
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.valor.is_null());
  };
  suja("main", "/a.txt", true);
  suja("main", "/a.txt", true);
  suja("w2", "/a.txt", true);
  // Reporting the same path twice leaves one entry, so a single clearing is enough to remove it.
  EXPECT_EQ(e->abas_sujas.dados.at("main").size(), 1u);
  suja("main", "/a.txt", false);
  EXPECT_FALSE(tem_abas_sujas(*e, "main"));
  // The same path in two windows is two records: clearing it for main leaves the one of w2.
  EXPECT_TRUE(tem_abas_sujas(*e, "w2"));

  // Clearing a path never reported changes nothing there, but still drops
  // the window's pending draft of that file.
  e->rascunhos_da_janela.dados["w2"]["/x/b.txt"] = Rascunho{"/x/b.txt", "", "t", 1, false};
  e->rascunhos_da_janela.dados["w2"]["/x/c.txt"] = Rascunho{"/x/c.txt", "", "t", 1, false};
  // The draft is found although the path is spelled with "/./", so the two spellings must be
  // brought to one form before the lookup.
  suja("w2", "/x/./b.txt", false);
  EXPECT_EQ(e->abas_sujas.dados.at("w2"), std::set<std::string>{"/a.txt"});
  EXPECT_EQ(e->rascunhos_da_janela.dados.at("w2").count("/x/b.txt"), 0u);
  suja("w2", "/x/c.txt", false);
  // With its last draft gone, the window's own entry goes too, instead of staying behind as an
  // empty map.
  EXPECT_EQ(e->rascunhos_da_janela.dados.count("w2"), 0u);

  // Setting a tab unsaved never touches the drafts.
  e->rascunhos_da_janela.dados["main"]["/d.txt"] = Rascunho{};
  suja("main", "/d.txt", true);
  EXPECT_EQ(e->rascunhos_da_janela.dados.at("main").size(), 1u);

  EXPECT_THAT(lista_de_abas_sujas(app, *e), ElementsAre(AbaSuja{"main", "/d.txt"}, AbaSuja{"w2", "/a.txt"}));
}

TEST(EscritaAbasSujas, WithoutTheStateSetDirtyStillAnswersNull) {
  falsos::AppFalso app;
  // Neither a state nor the roots are registered here, so the command has nowhere to record the
  // tab and must still succeed.
  auto r = chamar(app, "kl_set_dirty", "main", {{"path", "/a"}, {"valor", true}});
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.valor.is_null());
}

TEST(EscritaAbasSujas, ForgettingAWindowClearsEveryRecordOfIt) {
  EstadoEscrita e;
  e.abas_sujas.dados = {{"main", {"/a"}}, {"w2", {"/b"}}};
  // This map is keyed by path with the window as value, so forgetting a window means going through
  // the values: main holds two entries, "/a" and "/c", and both have to go.
  e.edicoes.dados = {{"/a", "main"}, {"/b", "w2"}, {"/c", "main"}};
  e.fechamento_liberado.dados = {"main", "w2"};
  registrar_pedido(e, "main", TipoDePedido::fechar);
  registrar_pedido(e, "w2", TipoDePedido::sair);
  e.rascunhos_da_janela.dados["main"]["/a"] = Rascunho{};
  e.rascunhos_da_janela.dados["w2"]["/b"] = Rascunho{};

  esquecer_janela(e, "main");
  EXPECT_EQ(e.abas_sujas.dados.count("main"), 0u);
  EXPECT_EQ(e.edicoes.dados, (std::map<std::string, std::string>{{"/b", "w2"}}));
  EXPECT_EQ(e.fechamento_liberado.dados, std::set<std::string>{"w2"});
  EXPECT_EQ(e.pedidos.dados.count("main"), 0u);
  EXPECT_EQ(e.pedidos.dados.count("w2"), 1u);
  EXPECT_EQ(e.rascunhos_da_janela.dados.count("main"), 0u);
  EXPECT_EQ(e.rascunhos_da_janela.dados.count("w2"), 1u);
}

// ----- the writing error -----------------------------------------------------

TEST(EscritaErro, EveryCaseAsThePageReceivesIt) {
  struct Caso {
    ErroEscrita erro;
    const char* json;
    const char* depuracao;
  };
  const Caso casos[] = {
      {EdicaoIndisponivel{}, R"({"tipo":"edicao_indisponivel"})", "EdicaoIndisponivel"},
      {EdicaoDesligada{}, R"({"tipo":"edicao_desligada"})", "EdicaoDesligada"},
      {NaoDesbloqueado{}, R"({"tipo":"nao_desbloqueado"})", "NaoDesbloqueado"},
      {CaminhoNegado{}, R"({"tipo":"caminho_negado"})", "CaminhoNegado"},
      {JaEmEdicao{"main"}, R"({"tipo":"ja_em_edicao","label":"main"})", R"(JaEmEdicao { label: "main" })"},
      {ForaDaCerca{}, R"({"tipo":"fora_da_cerca"})", "ForaDaCerca"},
      {Conflito{1700000000123.0, 1ull << 40, "ab12"},
       R"({"tipo":"conflito","modified":1700000000123.0,"size":1099511627776,"hash":"ab12"})",
       R"(Conflito { modified: 1700000000123.0, size: 1099511627776, hash: "ab12" })"},
      {Conflito{}, R"({"tipo":"conflito","modified":0.0,"size":0,"hash":""})",
       R"(Conflito { modified: 0.0, size: 0, hash: "" })"},
      {EolMisto{3, 2, 0, 5}, R"({"tipo":"eol_misto","lf":3,"crlf":2,"cr":0,"mudam":5})",
       "EolMisto { lf: 3, crlf: 2, cr: 0, mudam: 5 }"},
      {CaractereSemMapa{"\xE2\x82\xAC", "windows-1252"},
       R"({"tipo":"caractere_sem_mapa","caractere":"€","codificacao":"windows-1252"})",
       R"(CaractereSemMapa { caractere: "€", codificacao: "windows-1252" })"},
      {Limite{7}, R"({"tipo":"limite","segundos":7})", "Limite { segundos: 7 }"},
      {NadaASalvar{}, R"({"tipo":"nada_a_salvar"})", "NadaASalvar"},
      {SomenteLeitura{}, R"({"tipo":"somente_leitura"})", "SomenteLeitura"},
      {Nuvem{}, R"({"tipo":"nuvem"})", "Nuvem"},
      {DecodePerda{}, R"({"tipo":"decode_perda"})", "DecodePerda"},
      {ArquivoSumiu{}, R"({"tipo":"arquivo_sumiu"})", "ArquivoSumiu"},
      {Movido{}, R"({"tipo":"movido"})", "Movido"},
      {MuitoGrande{}, R"({"tipo":"muito_grande"})", "MuitoGrande"},
      {Io{"estado de escrita ausente"}, R"({"tipo":"io","msg":"estado de escrita ausente"})",
       R"(Io { msg: "estado de escrita ausente" })"},
      {RascunhosCheios{"a \"pasta\" \\ cheia\n\x01"},
       R"({"tipo":"rascunhos_cheios","motivo":"a \"pasta\" \\ cheia\n\u0001"})",
       R"(RascunhosCheios { motivo: "a \"pasta\" \\ cheia\n\u{1}" })"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(framework::json_texto(json(c.erro)), c.json);
    EXPECT_EQ(depuracao(c.erro), c.depuracao);
  }
}

TEST(EscritaErro, ANonFiniteTimeIsNull) {
  // JSON has no way to write NaN, so the field becomes null and the rest of the object stays
  // readable.
  EXPECT_EQ(framework::json_texto(json(Conflito{std::numeric_limits<double>::quiet_NaN(), 1, "h"})),
            R"({"tipo":"conflito","modified":null,"size":1,"hash":"h"})");
}

// ----- the handshake ---------------------------------------------------------

// A clock that only moves when a watchdog sleeps; what is scheduled for a
// moment runs when the sleep passes it.
struct Agenda {
  ms agora{0};
  // A multimap, so that several events may share a moment; those run in the order they were added.
  std::multimap<ms, std::function<void()>> eventos;

  void em(ms t, std::function<void()> f) { eventos.emplace(t, std::move(f)); }
  // Plays the events due up to and including the end of the sleep. Each one is taken out of the
  // queue before it runs, with the clock already set to its own time. Later events stay queued:
  // after a sleep from 0 to 3000 ms, one set for 3000 has run and one set for 3001 has not.
  void dormir(ms d) {
    const ms fim = agora + d;
    while (!eventos.empty() && eventos.begin()->first <= fim) {
      auto it = eventos.begin();
      agora = it->first;
      auto f = std::move(it->second);
      eventos.erase(it);
      f();
    }
    // The clock reaches the end of the sleep even when no event was due.
    agora = fim;
  }
};

struct EscritaHandshake : ::testing::Test {
  falsos::AppFalso app;
  std::shared_ptr<EstadoEscrita> e = std::make_shared<EstadoEscrita>();
  Agenda agenda;
  // Watchdogs in the order they were started; the index given to `rodar_vigia` counts from there.
  std::vector<std::function<void()>> vigias;
  temporario::ErroPadrao log;

  void SetUp() override {
    // The test's own thread sends the requests and also runs the watchdogs, so it is marked as the
    // main one before anything else happens.
    framework::tarefas::marcar_thread_principal();
    app.registrar(e);
    // Both hooks have to be in place before the first request: from here on sleeping moves the
    // fake clock, and starting a thread only stores the function for the test to run.
    e->dormir = [this](ms d) { agenda.dormir(d); };
    e->iniciar_thread = [this](std::function<void()> f) { vigias.push_back(std::move(f)); };
    app.abrir("main");
    app.abrir("w2");
  }

  // What the window-event and run-event handlers do once they decided to ask.
  void pedir(const std::string& rotulo, TipoDePedido tipo) {
    // The number returned by the registration goes to the watchdog, which uses it on waking to
    // tell its own request from a later one for the same window.
    iniciar_vigia(app, *e, rotulo, registrar_pedido(*e, rotulo, tipo));
  }
  void rodar_vigia(std::size_t i) { vigias.at(i)(); }
  bool aberta(const std::string& r) { return app.janela(r) != nullptr; }
};

TEST_F(EscritaHandshake, AcknowledgedInTimeNoQuestionIsAsked) {
  pedir("main", TipoDePedido::fechar);
  // Falls inside the three seconds: the command removes the request while the watchdog sleeps, so
  // on waking it finds nothing left to ask about.
  agenda.em(1000ms, [&] { EXPECT_TRUE(chamar(app, "kl_close_ack", "main").ok()); });
  rodar_vigia(0);
  EXPECT_TRUE(app.perguntas.empty());
  EXPECT_TRUE(aberta("main"));
  EXPECT_TRUE(e->pedidos.dados.empty());
  // Acknowledging only says that the page is alive and dealing with the request; it doesn't
  // release the window to close.
  EXPECT_FALSE(fechamento_liberado(*e, "main"));
  // Said, so that a test can tell a watchdog that stood down from one still waiting.
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] main: pedido 1 resolvido antes do prazo\n"));
}

TEST_F(EscritaHandshake, AShortenedWatchdogWaitsItsShareOfTheThreeSeconds) {
  app.escala = 0.1;
  app.resposta_da_pergunta = false;
  pedir("main", TipoDePedido::fechar);
  // A tenth of 3000 ms is 300 ms, so at 299 ms the question must not have been asked yet.
  agenda.em(299ms, [&] { EXPECT_TRUE(app.perguntas.empty()); });
  rodar_vigia(0);
  EXPECT_EQ(agenda.agora, 300ms);
  EXPECT_EQ(app.perguntas.size(), 1u);
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] main não respondeu em 300 ms (Fechar): diálogo nativo\n"));
}

TEST_F(EscritaHandshake, AnAcknowledgementAfterThreeSecondsIsTooLate) {
  app.resposta_da_pergunta = false;
  pedir("main", TipoDePedido::fechar);
  // One millisecond past the end of the wait, so the event is still queued when the watchdog wakes
  // and asks.
  agenda.em(3001ms, [&] { chamar(app, "kl_close_ack", "main"); });
  rodar_vigia(0);
  EXPECT_EQ(app.perguntas.size(), 1u);
}

TEST_F(EscritaHandshake, NotAcknowledgedTheNativeQuestionClosesTheWindow) {
  app.resposta_da_pergunta = true;
  pedir("main", TipoDePedido::fechar);
  rodar_vigia(0);
  ASSERT_EQ(app.perguntas.size(), 1u);
  // The wording depends on the system's language, so the expectation is built through the same
  // function and holds in either one.
  const framework::Pergunta esperada = pergunta_sem_resposta(platform::idioma_eh_portugues());
  EXPECT_EQ(app.perguntas[0].titulo, esperada.titulo);
  EXPECT_EQ(app.perguntas[0].texto, esperada.texto);
  EXPECT_EQ(app.perguntas[0].confirmar, esperada.confirmar);
  EXPECT_EQ(app.perguntas[0].cancelar, esperada.cancelar);
  EXPECT_TRUE(app.perguntas[0].aviso);
  EXPECT_FALSE(aberta("main"));
  EXPECT_TRUE(aberta("w2"));
  // The release is recorded as well, so that the closing of this window isn't held up by a new
  // request.
  EXPECT_TRUE(fechamento_liberado(*e, "main"));
  EXPECT_TRUE(e->pedidos.dados.empty());
  EXPECT_TRUE(app.saidas.empty());
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] main não respondeu em 3 s (Fechar): diálogo nativo\n"));
}

TEST_F(EscritaHandshake, CancellingTheNativeQuestionLeavesTheWindowAndNoRequest) {
  app.resposta_da_pergunta = false;
  pedir("main", TipoDePedido::fechar);
  rodar_vigia(0);
  EXPECT_EQ(app.perguntas.size(), 1u);
  EXPECT_TRUE(aberta("main"));
  EXPECT_TRUE(e->pedidos.dados.empty());
  EXPECT_FALSE(fechamento_liberado(*e, "main"));
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] main: o usuário cancelou o Fechar sem resposta da janela\n"));
  // The next close starts a new handshake with a new number.
  EXPECT_EQ(registrar_pedido(*e, "main", TipoDePedido::fechar), 2u);
}

TEST_F(EscritaHandshake, NotAcknowledgedQuitConfirmedExitsWithZero) {
  app.resposta_da_pergunta = true;
  pedir("w2", TipoDePedido::sair);
  rodar_vigia(0);
  EXPECT_EQ(app.perguntas.size(), 1u);
  EXPECT_TRUE(e->saida_confirmada.load());
  EXPECT_THAT(app.saidas, ElementsAre(0));
  // Quitting ends the application through its exit code and doesn't close the asking window first.
  EXPECT_TRUE(aberta("w2"));
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] w2 não respondeu em 3 s (Sair): diálogo nativo\n"));
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] saída confirmada com abas sujas\n"));
}

TEST_F(EscritaHandshake, AReplacedRequestsWatchdogStaysSilent) {
  app.resposta_da_pergunta = false;
  pedir("main", TipoDePedido::fechar);
  // The second request takes the place of the first during its wait. The first watchdog wakes with
  // number 1, finds number 2 registered, and leaves the question to the second one; otherwise the
  // user would be asked twice.
  agenda.em(1000ms, [&] { pedir("main", TipoDePedido::fechar); });
  rodar_vigia(0);
  EXPECT_TRUE(app.perguntas.empty());
  ASSERT_EQ(vigias.size(), 2u);
  rodar_vigia(1);
  EXPECT_EQ(app.perguntas.size(), 1u);
}

TEST_F(EscritaHandshake, AQuitConfirmationSilencesEveryWatchdogStillAsleep) {
  pedir("w2", TipoDePedido::fechar);
  // The confirmation comes from main while the watchdog of w2 sleeps. On waking, that watchdog has
  // to see that the application is already leaving, so w2 is neither asked about nor closed, and
  // the exit is requested once.
  agenda.em(1000ms, [&] { EXPECT_TRUE(chamar(app, "kl_quit_confirmed", "main").ok()); });
  rodar_vigia(0);
  EXPECT_TRUE(app.perguntas.empty());
  EXPECT_TRUE(aberta("w2"));
  EXPECT_THAT(app.saidas, ElementsAre(0));
  EXPECT_TRUE(e->saida_confirmada.load());
}

TEST_F(EscritaHandshake, ACloseConfirmedByThePageDestroysWithoutAnotherRequest) {
  pedir("main", TipoDePedido::fechar);
  EXPECT_TRUE(chamar(app, "kl_close_ack", "main").ok());
  EXPECT_TRUE(chamar(app, "kl_close_confirmed", "main").ok());
  EXPECT_FALSE(aberta("main"));
  // The fake keeps the window object after its destruction, so the count can still be read. Zero
  // means that the window was destroyed directly and not asked to close, which would have started
  // the handshake again.
  EXPECT_EQ(app.janelas[0]->fechamentos, 0);
  EXPECT_TRUE(fechamento_liberado(*e, "main"));
  // The watchdog runs after everything is settled and must find no request of its own.
  rodar_vigia(0);
  EXPECT_TRUE(app.perguntas.empty());
}

TEST_F(EscritaHandshake, ConfirmingTheCloseOfAWindowThatIsGoneIsLogged) {
  confirmar_fechamento(app, "w9");
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] fechar w9: a janela não existe mais\n"));
}

// ----- drafts kept when the page cannot hand them over ----------------------

struct EscritaComRascunhos : EscritaHandshake {
  // One entry for each draft the fake store accepted, with the discarded flag as it arrived.
  struct Gravado {
    std::string pasta, caminho;
    bool descartado;
  };
  std::vector<Gravado> gravados;
  // Read by the hook at each call, so a test can clear it after `SetUp` to act as a system without
  // a drafts folder.
  std::optional<std::string> pasta = "/dados/rascunhos";
  std::set<std::string> sensiveis, falham;

  void SetUp() override {
    EscritaHandshake::SetUp();
    e->rascunhos.pasta = [this] { return pasta; };
    // Gives the three possible outcomes: an error for paths in `falham`, neither an error nor a
    // write for those in `sensiveis`, and a recorded write for the rest. Only the last kind may be
    // counted in the log.
    e->rascunhos.gravar = [this](const std::string& p, const std::string& c, const Rascunho& r) {
      GravacaoDeRascunho g;
      if (falham.count(c)) {
        g.erro = "disco cheio";
      } else if (!sensiveis.count(c)) {
        gravados.push_back({p, c, r.descartado});
        g.gravado = true;
      }
      return g;
    };
    e->rascunhos_da_janela.dados["main"]["/m/a.txt"] = Rascunho{"/m/a.txt", "h", "texto a", 1, false};
    // Already discarded before the test begins, unlike the other two, so a test can tell whether
    // the flag was kept or overwritten.
    e->rascunhos_da_janela.dados["main"]["/m/b.txt"] = Rascunho{"/m/b.txt", "h", "texto b", 2, true};
    e->rascunhos_da_janela.dados["w2"]["/w/c.txt"] = Rascunho{"/w/c.txt", "", "texto c", 3, false};
  }
};

TEST_F(EscritaComRascunhos, AForcedCloseKeepsOnlyThatWindowsDraftsAsTheyWere) {
  app.resposta_da_pergunta = true;
  pedir("main", TipoDePedido::fechar);
  rodar_vigia(0);
  // Two of the three pending drafts: that of w2 isn't written, because its window stays open. The
  // flags arrive as false and true, so a forced close doesn't mark anything as discarded.
  ASSERT_EQ(gravados.size(), 2u);
  EXPECT_EQ(gravados[0].caminho, "/m/a.txt");
  EXPECT_FALSE(gravados[0].descartado);
  EXPECT_EQ(gravados[1].caminho, "/m/b.txt");
  EXPECT_TRUE(gravados[1].descartado);
  EXPECT_EQ(gravados[0].pasta, "/dados/rascunhos");
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] main: 2 rascunho(s) gravado(s) antes do Fechar sem resposta\n"));
  EXPECT_FALSE(aberta("main"));
  // The pending drafts stay in the state.
  EXPECT_EQ(e->rascunhos_da_janela.dados.at("main").size(), 2u);
}

TEST_F(EscritaComRascunhos, AForcedQuitKeepsEveryWindowsDrafts) {
  app.resposta_da_pergunta = true;
  pedir("w2", TipoDePedido::sair);
  rodar_vigia(0);
  // Only w2 was asked, but quitting ends every window, so the two drafts of main are written along
  // with its own.
  EXPECT_EQ(gravados.size(), 3u);
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] w2: 3 rascunho(s) gravado(s) antes do Sair sem resposta\n"));
  EXPECT_THAT(app.saidas, ElementsAre(0));
}

TEST_F(EscritaComRascunhos, DiscardAllKeepsEveryDraftAsDiscarded) {
  falham = {"/m/a.txt"};
  sensiveis = {"/w/c.txt"};
  EXPECT_TRUE(chamar(app, "kl_quit_confirmed", "main").ok());
  // Of the three drafts, one fails and one is withheld as sensitive, which leaves "/m/b.txt". The
  // failure neither stops the remaining drafts nor holds back the exit.
  ASSERT_EQ(gravados.size(), 1u);
  EXPECT_EQ(gravados[0].caminho, "/m/b.txt");
  EXPECT_TRUE(gravados[0].descartado);
  const std::string t = log.texto();
  EXPECT_THAT(t, HasSubstr("[escrita] rascunho não gravado (/m/a.txt): disco cheio\n"));
  EXPECT_THAT(t, HasSubstr("[escrita] Descartar todos: 1 rascunho(s) descartado(s) guardado(s)\n"));
  EXPECT_THAT(app.saidas, ElementsAre(0));
  // The discarded mark goes on the copy handed to the store; the pending draft in the state keeps
  // its own flag.
  EXPECT_FALSE(e->rascunhos_da_janela.dados.at("main").at("/m/a.txt").descartado);
}

TEST_F(EscritaComRascunhos, WithoutADraftsFolderTheCloseStillHappens) {
  // Without a folder there is nowhere to write, so the drafts are passed over without a count in
  // the log, and the close the user confirmed goes ahead.
  pasta.reset();
  app.resposta_da_pergunta = true;
  pedir("main", TipoDePedido::fechar);
  rodar_vigia(0);
  EXPECT_TRUE(gravados.empty());
  EXPECT_THAT(log.texto(), Not(HasSubstr("rascunho(s) gravado(s)")));
  EXPECT_FALSE(aberta("main"));
}

TEST_F(EscritaHandshake, WithoutADraftsStoreNoDraftLineIsWritten) {
  app.resposta_da_pergunta = true;
  // This test uses the plain handshake fixture, which leaves the store's hooks unset. A pending
  // draft exists, so the missing log line comes from the missing store and not from having nothing
  // to keep.
  e->rascunhos_da_janela.dados["main"]["/a"] = Rascunho{};
  pedir("main", TipoDePedido::fechar);
  rodar_vigia(0);
  EXPECT_THAT(log.texto(), Not(HasSubstr("rascunho(s)")));
  EXPECT_FALSE(aberta("main"));
}

// ----- without a writing state -----------------------------------------------

TEST(EscritaSemEstado, CommandsStillAnswerAndConfirmationsStillAct) {
  // There is no fixture here to mark the thread, and no writing state is registered. The
  // acknowledgement has nothing to settle and still succeeds, while the two confirmations must act
  // on the application itself: the window goes away and the exit code is 0.
  framework::tarefas::marcar_thread_principal();
  temporario::ErroPadrao log;
  falsos::AppFalso app;
  app.abrir("main");
  EXPECT_TRUE(chamar(app, "kl_close_ack", "main").ok());
  EXPECT_TRUE(chamar(app, "kl_close_confirmed", "main").ok());
  EXPECT_EQ(app.janela("main"), nullptr);
  EXPECT_TRUE(chamar(app, "kl_quit_confirmed", "main").ok());
  EXPECT_THAT(app.saidas, ElementsAre(0));
}

}  // namespace
