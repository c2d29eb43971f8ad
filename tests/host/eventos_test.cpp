/*
 * Drives the window and application event handlers with fake windows and checks what they leave
 * behind: saved geometry, events sent to pages, pending questions and allowed roots. The fixture
 * registers its shared state in a fake app, so a test can prepare that state, fire an event and
 * then inspect the same objects. Close and exit requests carry a pointer to a flag, and the
 * handler sets it to hold the window or the program open while a page is asked about unsaved tabs.
 * Time comes from a variable and watchdog functions are only collected, so nothing here waits.
 * State must be registered and windows given their measurements before the event is fired.
 */
#include "lib/eventos.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "alcance/raizes.hpp"
#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"
#include "falsos.hpp"
#include "framework/tarefas.hpp"
#include "geometria/arquivo.hpp"
#include "geometria/rastro.hpp"
#include "pasta_temporaria.hpp"
#include "prefs/prefs.hpp"

namespace {

using namespace std::chrono_literals;
using escrita::AbaSuja;
using escrita::EstadoEscrita;
using geometria::Geometria;
using geometria::Instante;
using geometria::Rastros;
using framework::Retangulo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Leaves the other fields at their defaults. Tests that need the veto flag or dropped paths build
// the event in place instead.
framework::EventoDeJanela janela_ev(framework::TipoEventoDeJanela t) {
  framework::EventoDeJanela e{};
  e.tipo = t;
  return e;
}

framework::EventoDoApp app_ev(framework::TipoEventoDoApp t) {
  framework::EventoDoApp e{};
  e.tipo = t;
  return e;
}

// Holds the same shared objects that the app hands to the handlers, so a change on either side is
// seen by the other. The temporary data folder is declared first and therefore outlives the rest
// of the fixture.
struct Eventos : ::testing::Test {
  temporario::Dados dados;
  temporario::ErroPadrao log;
  falsos::AppFalso app;
  std::shared_ptr<EstadoEscrita> e = std::make_shared<EstadoEscrita>();
  std::shared_ptr<alcance::RaizesPermitidas> raizes = std::make_shared<alcance::RaizesPermitidas>();
  // Functions the writing state wanted to run on a thread. They are kept and not run, so the size
  // tells how many watchdogs were started.
  std::vector<std::function<void()>> vigias;
  // The clock read by the trail below. It is declared before it so that it is already initialised
  // when the lambda can first be called.
  Instante agora{};
  std::shared_ptr<Rastros> rastros = std::make_shared<Rastros>([this] { return agora; });

  void SetUp() override {
    framework::tarefas::marcar_thread_principal();
    app.registrar(e);
    app.registrar(raizes);
    // Must be in place before a question is asked, because asking starts a watchdog through this
    // hook.
    e->iniciar_thread = [this](std::function<void()> f) { vigias.push_back(std::move(f)); };
    app.registrar(rastros);
  }

  // Opens a window that can be measured and has a monitor, whose work area is 40 pixels shorter
  // than its full height. Tests reset the measurement when they need a window without one.
  falsos::JanelaFalsa& abrir(const std::string& rotulo, Retangulo r = {100, 100, 800, 600}) {
    auto& j = app.abrir(rotulo);
    j.medida = r;
    framework::Monitor m;
    m.area = {0, 0, 1920, 1080};
    m.trabalho = {0, 0, 1920, 1040};
    j.monitor_ = m;
    return j;
  }
  // Goes through the real marking function rather than writing to the state, so the tabs are
  // stored the way the handlers expect them.
  void sujar(const std::string& rotulo, const std::string& caminho) {
    escrita::marcar_suja(*e, rotulo, caminho, true, *raizes);
  }
  // Returns true when the handler vetoed the close. The flag starts false, so a handler that
  // leaves it alone lets the window go.
  bool fechar(falsos::JanelaFalsa& j) {
    bool impedir = false;
    lib::ao_evento_de_janela(app, j, {framework::TipoEventoDeJanela::PedidoDeFechar, {}, &impedir});
    return impedir;
  }
  // The same veto check for the whole program. The exit code is a parameter because a restart is
  // told apart by its code.
  bool pedir_saida(std::optional<int> codigo = 0) {
    bool impedir = false;
    lib::ao_evento_do_app(app, {framework::TipoEventoDoApp::PedidoDeSaida, codigo, &impedir});
    return impedir;
  }
  // Sets the clock and the window before firing, since the event carries no rectangle and the
  // handler has to read both. The time is absolute from the start of the test, not a step from the
  // previous move.
  void mover(falsos::JanelaFalsa& j, std::chrono::milliseconds t, Retangulo r, bool max = false) {
    agora = Instante{} + t;
    j.medida = r;
    j.maximizada_ = max;
    lib::ao_evento_de_janela(app, j, janela_ev(framework::TipoEventoDeJanela::Redimensionada));
  }
  std::vector<falsos::AppFalso::Evento> eventos(const std::string& nome) {
    std::vector<falsos::AppFalso::Evento> r;
    for (const auto& ev : app.eventos)
      if (ev.nome == nome) r.push_back(ev);
    return r;
  }
};

// ----- the trace -------------------------------------------------------------

TEST_F(Eventos, AGeometryBecomesFirmWhenTheNextChangeComes800msLater) {
  auto& j = abrir("main");
  const Retangulo a{0, 0, 800, 600}, b{0, 0, 900, 600}, c{0, 0, 1000, 600};
  struct Passo {
    std::chrono::milliseconds t;
    Retangulo r;
    bool max;
    std::optional<Retangulo> firme;
    bool maximizada;
    std::optional<Retangulo> ultimo;
  };
  // The rows form one sequence on one trail, so their order matters. At 500 ms the rectangle a has
  // stood for only 500 ms and is dropped; at 1400 ms b has stood for 900 ms and becomes firm.
  // Maximising clears the last rectangle, which is why the 5600 ms spent maximised promote nothing
  // at 9000 ms.
  const Passo passos[] = {
      {0ms, a, false, std::nullopt, false, a},
      {500ms, b, false, std::nullopt, false, b},
      {1400ms, c, false, b, false, c},
      // Maximised 2 s later: the rectangle before it becomes firm.
      {3400ms, {0, 0, 1920, 1040}, true, c, true, std::nullopt},
      // Restored: the maximised rectangle is never promoted.
      {9000ms, a, false, c, false, a},
  };
  for (const auto& p : passos) {
    mover(j, p.t, p.r, p.max);
    auto r = rastros->copia("main");
    ASSERT_TRUE(r) << p.t.count();
    EXPECT_EQ(r->firme, p.firme) << p.t.count();
    EXPECT_EQ(r->maximizada, p.maximizada) << p.t.count();
    // The last rectangle is stored in a pair, of which only the rectangle is compared here.
    EXPECT_EQ(r->ultimo ? std::optional<Retangulo>(r->ultimo->first) : std::nullopt, p.ultimo) << p.t.count();
  }
}

TEST_F(Eventos, MovesOfAMinimisedOrFullScreenWindowAreNotTraced) {
  auto& j = abrir("main");
  mover(j, 0ms, {0, 0, 800, 600});
  j.minimizada_ = true;
  // Comes 5 seconds after the first move, long enough to make that rectangle firm if this one were
  // traced. The empty firm value below shows that the event was ignored altogether.
  mover(j, 5000ms, {5, 5, 800, 600});
  j.minimizada_ = false;
  j.cheia_ = true;
  mover(j, 9000ms, {0, 0, 1920, 1080});
  auto r = rastros->copia("main");
  EXPECT_FALSE(r->firme);
  EXPECT_EQ(r->ultimo->first, (Retangulo{0, 0, 800, 600}));

  // Built directly instead of through the app, so the app does not list it. Even with a
  // measurement it gets no trail.
  falsos::JanelaFalsa solta("fora");
  solta.medida = Retangulo{0, 0, 800, 600};
  lib::ao_evento_de_janela(app, solta, janela_ev(framework::TipoEventoDeJanela::Movida));
  EXPECT_FALSE(rastros->copia("fora"));
}

// ----- close requests --------------------------------------------------------

TEST_F(Eventos, ClosingWithoutUnsavedTabsSavesTheGeometryAndCloses) {
  auto& j = abrir("main", {10, 20, 900, 700});
  EXPECT_FALSE(fechar(j));
  EXPECT_TRUE(app.eventos.empty());
  auto mapa = geometria::carregar_estado();
  // Read back from the state file in the temporary folder, so this covers the writing as well as
  // the values.
  EXPECT_EQ(mapa.at("main"), (Geometria{10, 20, 900, 700, false, false, 1}));
}

TEST_F(Eventos, ClosingWithUnsavedTabsAsksThePageAndKeepsTheWindow) {
  auto& j = abrir("main");
  abrir("w2");
  sujar("main", "/a.txt");
  EXPECT_TRUE(fechar(j));
  // The geometry is saved even though the close is held back.
  EXPECT_TRUE(geometria::carregar_estado().count("main"));
  ASSERT_EQ(app.eventos.size(), 1u);
  // Only the window being closed is asked, although w2 is open too.
  EXPECT_EQ(app.eventos[0].alvo, "main");
  EXPECT_EQ(app.eventos[0].nome, "kl://close-requested");
  EXPECT_TRUE(app.eventos[0].payload.is_null());
  ASSERT_EQ(e->pedidos.dados.count("main"), 1u);
  EXPECT_EQ(e->pedidos.dados.at("main").tipo, escrita::TipoDePedido::fechar);
  EXPECT_EQ(vigias.size(), 1u);
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] fechar main: aba suja, perguntando à janela\n"));

  // Asked again while the question is open: a second request replaces it.
  EXPECT_TRUE(fechar(j));
  EXPECT_EQ(e->pedidos.dados.at("main").numero, 2u);
  // The replaced request had started its own watchdog, so there are now two functions but still
  // one pending request.
  EXPECT_EQ(vigias.size(), 2u);
}

TEST_F(Eventos, AClosedAllowedByTheUserPassesDespiteUnsavedTabs) {
  auto& j = abrir("main");
  sujar("main", "/a.txt");
  // Stands for the user's consent to close this window. With the label present, neither a question
  // nor a watchdog is started.
  e->fechamento_liberado.dados.insert("main");
  EXPECT_FALSE(fechar(j));
  EXPECT_TRUE(app.eventos.empty());
  EXPECT_TRUE(vigias.empty());
}

TEST_F(Eventos, AnEventThatCannotBeSentStillLeavesTheWatchdogToAsk) {
  auto& j = abrir("main");
  sujar("main", "/a.txt");
  // Makes sending fail. The veto, the pending request and the watchdog must not depend on the page
  // having received the event.
  app.falhar_eventos = true;
  EXPECT_TRUE(fechar(j));
  EXPECT_EQ(vigias.size(), 1u);
  EXPECT_EQ(e->pedidos.dados.count("main"), 1u);
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] kl://close-requested para main falhou: evento recusado\n"));
}

TEST_F(Eventos, AWindowThatCannotBeMeasuredWritesNoFile) {
  auto& j = abrir("main");
  // Without a measurement there is nothing to save, yet the close itself still goes through.
  j.medida.reset();
  EXPECT_FALSE(fechar(j));
  EXPECT_FALSE(temporario::ler(dados.arquivo("window-state.json")));
}

// Uses no fixture because the app must lack the writing state; only the trails are registered. The
// handlers then have no unsaved tabs to consult and must neither veto nor send anything.
TEST(EventosSemEstado, CloseAndExitRequestsPass) {
  temporario::Dados dados;
  falsos::AppFalso app;
  app.registrar(std::make_shared<Rastros>());
  auto& j = app.abrir("main");
  j.medida = Retangulo{0, 0, 800, 600};
  bool impedir = false;
  lib::ao_evento_de_janela(app, j, {framework::TipoEventoDeJanela::PedidoDeFechar, {}, &impedir});
  EXPECT_FALSE(impedir);
  lib::ao_evento_do_app(app, {framework::TipoEventoDoApp::PedidoDeSaida, 0, &impedir});
  EXPECT_FALSE(impedir);
  lib::ao_evento_de_janela(app, j, janela_ev(framework::TipoEventoDeJanela::Destruida));
  EXPECT_TRUE(app.eventos.empty());
}

// ----- destroyed windows -----------------------------------------------------

TEST_F(Eventos, TheLastDocumentWindowTakesThePreferencesWindowWithIt) {
  struct Caso {
    const char* nome;
    std::vector<std::string> abertas;
    std::string destruida;
    bool prefs_fecha;
  };
  // In the first row the destroyed window is still in the app's list when the event arrives, so it
  // must not count as a remaining document window. In the last row it has already left the list,
  // and the result is the same.
  const Caso casos[] = {
      {"last document window", {"main", "prefs"}, "main", true},
      {"one of two document windows", {"main", "w2", "prefs"}, "w2", false},
      {"prefs itself", {"main", "prefs"}, "prefs", false},
      {"already gone from the list", {"prefs"}, "w3", true},
  };
  for (const auto& c : casos) {
    falsos::AppFalso a;
    std::vector<falsos::JanelaFalsa*> js;
    for (const auto& r : c.abertas) js.push_back(&a.abrir(r));
    falsos::JanelaFalsa fora(c.destruida);
    // Falls back to a window the app does not know when the destroyed label is not among the open
    // ones.
    falsos::JanelaFalsa* alvo = &fora;
    for (auto* j : js)
      if (j->rotulo() == c.destruida) alvo = j;
    lib::ao_evento_de_janela(a, *alvo, janela_ev(framework::TipoEventoDeJanela::Destruida));
    for (auto* j : js) {
      // Counts close calls, so a preferences window closed twice fails, as does a close sent to a
      // document window.
      const int esperado = j->rotulo() == "prefs" && c.prefs_fecha ? 1 : 0;
      EXPECT_EQ(j->fechamentos, esperado) << c.nome << ": " << j->rotulo();
    }
  }
}

TEST_F(Eventos, ADestroyedWindowIsForgottenByTheWritingState) {
  auto& main = abrir("main");
  abrir("w2");
  sujar("main", "/a.txt");
  sujar("w2", "/b.txt");
  // Maps a path to the label of the window editing it. The entry must go with the window.
  e->edicoes.dados["/a.txt"] = "main";
  escrita::registrar_pedido(*e, "main", escrita::TipoDePedido::fechar);

  main.destruida = true;
  lib::ao_evento_de_janela(app, main, janela_ev(framework::TipoEventoDeJanela::Destruida));
  EXPECT_TRUE(e->edicoes.dados.empty());
  EXPECT_FALSE(escrita::tem_abas_sujas(*e, "main"));
  EXPECT_TRUE(e->pedidos.dados.empty());

  // The tab of w2 survives the cleanup, so the exit is still held, and the list sent to the page
  // no longer mentions main.
  EXPECT_TRUE(pedir_saida());
  EXPECT_EQ(eventos("kl://quit-requested").at(0).payload,
            escrita::json_das_abas({AbaSuja{"w2", "/b.txt"}}));
}

// ----- drops -----------------------------------------------------------------

TEST_F(Eventos, DroppedPathsBecomeAllowedRoots) {
  const std::string arquivo = dados.raiz() / "solto.txt";
  const std::string pasta = dados.raiz() / "pasta";
  temporario::escrever(arquivo, "x");
  std::filesystem::create_directory(pasta);
  // Named but not created: a path that does not exist must not become a root.
  const std::string sumido = dados.raiz() / "sumido.txt";

  auto& j = abrir("main");
  lib::ao_evento_de_janela(app, j, {framework::TipoEventoDeJanela::Soltura, {arquivo, pasta, sumido}});
  auto& r = *raizes;
  // The lists are shared under this lock. It is taken after the handler has returned, so the test
  // does not hold it while the roots are being added.
  std::lock_guard lk(r.trava);
  auto tem = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  EXPECT_TRUE(tem(r.arquivos, arquivo));
  EXPECT_TRUE(tem(r.pastas, pasta));
  EXPECT_FALSE(tem(r.arquivos, sumido));
  EXPECT_TRUE(app.eventos.empty());
}

// ----- exit requests ---------------------------------------------------------

TEST_F(Eventos, AnExitWithUnsavedTabsAsksTheFocusedDocumentWindow) {
  abrir("main");
  auto& w2 = abrir("w2");
  // Also has focus and unsaved tabs exist elsewhere, yet the preferences window is passed over in
  // favour of a document window.
  abrir("prefs").foco = true;
  w2.foco = true;
  // Marked as b before a, while the payload below expects them sorted by path within each window.
  sujar("main", "b.txt");
  sujar("main", "a.txt");
  sujar("w2", "c.txt");
  EXPECT_TRUE(pedir_saida());
  auto evs = eventos("kl://quit-requested");
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].alvo, "w2");
  EXPECT_EQ(framework::json_texto(evs[0].payload),
            R"([{"label":"main","path":"a.txt"},{"label":"main","path":"b.txt"},{"label":"w2","path":"c.txt"}])");
  EXPECT_EQ(e->pedidos.dados.at("w2").tipo, escrita::TipoDePedido::sair);
  EXPECT_EQ(vigias.size(), 1u);
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] sair: 3 aba(s) suja(s), perguntando a w2\n"));
}

TEST_F(Eventos, WithoutADocumentWindowTheFirstUnsavedTabsWindowIsAsked) {
  abrir("prefs");
  // The preferences window is not a document window, so it is asked only because it holds the
  // unsaved tab.
  sujar("prefs", "/p.txt");
  EXPECT_TRUE(pedir_saida());
  EXPECT_EQ(eventos("kl://quit-requested").at(0).alvo, "prefs");
}

TEST_F(Eventos, ExitRequestsThatProceed) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
  };
  const Caso casos[] = {
      {"no unsaved tab", [] {}},
      {"only tabs of closed windows", [&] { sujar("w7", "/x.txt"); }},
      {"quit already confirmed",
       [&] {
         sujar("main", "/a.txt");
         // With the quit confirmed, the unsaved tab of an open window no longer holds the exit.
         e->saida_confirmada = true;
       }},
  };
  for (const auto& c : casos) {
    // Gives each row a clean state, which sujar picks up because it reads the member at call time.
    // The new state lacks the thread hook from SetUp, so a row that leads to a question would not
    // be collected in vigias.
    e = std::make_shared<EstadoEscrita>();
    app.registrar(e);
    app.janelas.clear();
    abrir("main");
    c.preparar();
    EXPECT_FALSE(pedir_saida()) << c.nome;
    EXPECT_TRUE(eventos("kl://quit-requested").empty()) << c.nome;
  }
}

TEST_F(Eventos, ARestartStillAsksThoughItCannotBePrevented) {
  abrir("main");
  sujar("main", "/a.txt");
  // The returned veto is ignored because a restart goes ahead regardless; what counts is that the
  // page is asked and a watchdog started.
  pedir_saida(framework::CODIGO_REINICIO);
  EXPECT_EQ(eventos("kl://quit-requested").size(), 1u);
  EXPECT_EQ(vigias.size(), 1u);
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] sair: 1 aba(s) suja(s), perguntando a main\n"));
}

TEST_F(Eventos, ASecondExitRequestAsksAgain) {
  abrir("main");
  sujar("main", "/a.txt");
  EXPECT_TRUE(pedir_saida());
  EXPECT_TRUE(pedir_saida());
  EXPECT_EQ(eventos("kl://quit-requested").size(), 2u);
  EXPECT_EQ(vigias.size(), 2u);
  // One pending request remains, numbered 2, because the second replaced the first.
  EXPECT_EQ(e->pedidos.dados.at("main").numero, 2u);
}

// ----- exit ------------------------------------------------------------------

TEST_F(Eventos, AtExitEveryMeasurableWindowIsSavedAndOtherEntriesKept) {
  // Three kinds of earlier entry: main is open and measurable and gets overwritten, w2 is open but
  // cannot be measured, and w5 is not open. The last two must survive the rewrite of the file
  // unchanged.
  geometria::Mapa antes;
  antes["main"] = Geometria{1, 1, 500, 500, false, false, 1};
  antes["w2"] = Geometria{2, 2, 600, 600, false, false, 1};
  antes["w5"] = Geometria{3, 3, 700, 700, true, false, 1};
  ASSERT_TRUE(geometria::gravar_estado(antes).ok());

  abrir("main", {40, 50, 1000, 700});
  abrir("w2").medida.reset();
  lib::ao_evento_do_app(app, app_ev(framework::TipoEventoDoApp::Saida));

  auto depois = geometria::carregar_estado();
  EXPECT_EQ(depois.at("main"), (Geometria{40, 50, 1000, 700, false, false, 1}));
  EXPECT_EQ(depois.at("w2"), antes.at("w2"));
  EXPECT_EQ(depois.at("w5"), antes.at("w5"));
}

TEST_F(Eventos, AtExitNothingMeasurableWritesNothing) {
  abrir("main").medida.reset();
  lib::ao_evento_do_app(app, app_ev(framework::TipoEventoDoApp::Saida));
  // No file may appear, not even one with an empty map.
  EXPECT_FALSE(temporario::ler(dados.arquivo("window-state.json")));
}

// ----- ready -----------------------------------------------------------------

TEST_F(Eventos, ALoginLaunchIsMinimisedWhenThePreferenceSaysSo) {
  struct Caso {
    bool preferencia;
    std::vector<std::string> argumentos;
    bool minimiza;
  };
  // The flag must match exactly, including case, and may stand anywhere after the program path,
  // even behind "--". The preference and the flag are both needed.
  const Caso casos[] = {
      {true, {"/usr/bin/kelvaro", "--kl-login"}, true},
      {true, {"/usr/bin/kelvaro", "a.txt", "--", "--kl-login"}, true},
      {true, {"/usr/bin/kelvaro"}, false},
      {true, {"/usr/bin/kelvaro", "--KL-LOGIN"}, false},
      {true, {"/usr/bin/kelvaro", "--kl-login=1"}, false},
      {true, {"--kl-login"}, false},  // the program path is not an argument
      {false, {"/usr/bin/kelvaro", "--kl-login"}, false},
  };
  for (const auto& c : casos) {
    falsos::AppFalso a;
    auto p = std::make_shared<prefs::Estado>();
    prefs::Prefs prefs;
    prefs.abrir_minimizado_no_login = c.preferencia;
    p->guardado = prefs;
    a.registrar(p);
    auto& main = a.abrir("main");
    auto& w2 = a.abrir("prefs");
    // Must come before the ready event, whose handler looks at these arguments.
    lib::definir_argumentos_do_processo(c.argumentos);
    lib::ao_evento_do_app(a, app_ev(framework::TipoEventoDoApp::Pronto));
    EXPECT_EQ(main.minimizada_, c.minimiza);
    // The preferences window is minimised along with the document window.
    EXPECT_EQ(w2.minimizada_, c.minimiza);
  }
  // The arguments belong to the process and not to the app, so they would otherwise carry over
  // into later tests.
  lib::definir_argumentos_do_processo({});
}

}  // namespace
