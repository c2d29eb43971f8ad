/*
 * Checks how files, refusals and actions reach document windows, from the choice of window to the
 * commands a page uses to collect them. Work is filed in queues keyed by window label, an event
 * tells the window that something waits, and the take commands empty the queue. The fixture shares
 * those queues with the fake application, so tests can fill and read them directly. Labels, window
 * choice and the start-up phase decide which queue a batch lands in, and "prefs" is passed over as
 * a place for files.
 */
#include "janelas/carga.hpp"
#include "janelas/janelas.hpp"

#include <gtest/gtest.h>

#include "alcance/raizes.hpp"
#include "falsos.hpp"
#include "framework/tarefas.hpp"
#include "janelas/filas.hpp"
#include "lib/tabela_de_comandos.hpp"
#include "pasta_temporaria.hpp"

namespace {

using janelas::PendingAction;
using janelas::PendingFiles;
using janelas::PendingRefusals;
using janelas::Recusa;
using framework::Json;

struct Janelas : ::testing::Test {
  temporario::Dados dados;
  falsos::AppFalso app;
  // The fixture keeps its own pointer to the state it registers, so changes made by the code under
  // test are visible here without asking the application.
  std::shared_ptr<PendingFiles> arquivos = std::make_shared<PendingFiles>();
  std::shared_ptr<PendingRefusals> recusas = std::make_shared<PendingRefusals>();
  std::shared_ptr<PendingAction> acoes = std::make_shared<PendingAction>();
  std::shared_ptr<alcance::RaizesPermitidas> raizes = std::make_shared<alcance::RaizesPermitidas>();
  std::shared_ptr<janelas::FilaDeLancamento> lancamento = std::make_shared<janelas::FilaDeLancamento>();

  void SetUp() override {
    // The test thread plays the main loop: window work runs inline.
    framework::tarefas::marcar_thread_principal();
    app.registrar(arquivos);
    app.registrar(recusas);
    app.registrar(acoes);
    app.registrar(raizes);
    app.registrar(lancamento);
    app.registrar([] {
      // No look outlives the test's application.
      auto v = std::make_shared<janelas::VigiasDeCarga>();
      v->agendar = [](std::chrono::milliseconds, std::function<void()>) {};
      return v;
    }());
    // Start-up counts as finished by default. With this false, a batch that finds no window waits
    // under "main" instead of opening one.
    lancamento->entregue = true;
  }

  std::tuple<bool, Json> chamar(const std::string& nome, Json args, const std::string& rotulo = "main") {
    auto r = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c{nome, std::move(args), rotulo, &app, r};
    EXPECT_TRUE(lib::despachar_comando(c));
    auto res = r->esperar();
    return {res->first, res->second};
  }
  // Indexing the map adds an empty entry for an unknown label. Use `por_rotulo.count` where a test
  // has to tell an absent queue from an empty one.
  std::vector<std::string> fila(const std::string& r) { return arquivos->por_rotulo[r]; }
  // The unnamed stream closes at the end of its statement, so the file is complete on disk before
  // its path is returned.
  std::string arquivo(const std::string& nome) {
    std::string p = dados.raiz() / nome;
    std::ofstream(p) << nome;
    return p;
  }
};

// Gaps are filled first: with w2 and w4 taken the answer is w3, and with w3 and w10 it is w2.
// Labels without a number, such as "prefs", take up none.
TEST(Rotulos, LowestFreeNumberFromTwo) {
  using V = std::vector<std::string>;
  EXPECT_EQ(janelas::proximo_rotulo(V{"main", "w2", "w4"}), "w3");
  EXPECT_EQ(janelas::proximo_rotulo(V{"prefs"}), "w2");
  EXPECT_EQ(janelas::proximo_rotulo(V{"main", "w2"}), "w3");
  EXPECT_EQ(janelas::proximo_rotulo(V{"w3", "w10"}), "w2");
}

// Windows are added one by one to show the order of preference: the focused document window, then
// "main", then another document window. "prefs" does not count even while it has the focus.
TEST_F(Janelas, WindowChoice) {
  EXPECT_EQ(janelas::janela_para_reusar(app), std::nullopt);
  auto& prefs = app.abrir("prefs");
  prefs.foco = true;
  EXPECT_EQ(janelas::janela_para_reusar(app), std::nullopt);
  app.abrir("w3");
  EXPECT_EQ(janelas::janela_para_reusar(app), "w3");
  app.abrir("main");
  EXPECT_EQ(janelas::janela_para_reusar(app), "main");
  app.abrir("w2").foco = true;
  EXPECT_EQ(janelas::janela_para_reusar(app), "w2");
}

// Files left under a reused label are cleared even when the new call brings none, whereas a
// waiting action survives when the call names no action of its own.
TEST_F(Janelas, NewWindowFilesItsQueuesBeforeItIsBuilt) {
  app.abrir("main");
  acoes->por_rotulo["w2"] = "manual";           // left by an earlier w2, never taken
  arquivos->por_rotulo["w2"] = {"/velho.txt"};  // replaced by the new call
  auto c = janelas::criar_janela(app, {}, {{"/x", "missing"}}, std::nullopt);
  EXPECT_EQ(c.rotulo, "w2");
  EXPECT_EQ(arquivos->por_rotulo.count("w2"), 0u);
  EXPECT_EQ(recusas->por_rotulo["w2"], (std::vector<Recusa>{{"/x", "missing"}}));
  EXPECT_EQ(acoes->por_rotulo["w2"], "manual");
  auto* w2 = static_cast<falsos::JanelaFalsa*>(app.janela("w2"));
  EXPECT_TRUE(w2->visivel());
  EXPECT_EQ(w2->focada_vezes, 1);
  EXPECT_FALSE(app.configs.back().visivel);  // built hidden, shown once placed
  EXPECT_EQ(app.configs.back().largura, 1100);
  EXPECT_TRUE(app.configs.back().titulo_da_pagina);  // the title names the file on screen

  // The next free label is w3. Nothing may stay filed under it after the failure, or a later
  // window with that label would receive files meant for this one.
  app.falhar_criacao = true;
  auto f = janelas::criar_janela(app, {"/a"}, {}, std::string("open"));
  EXPECT_FALSE(f.rotulo);
  EXPECT_EQ(f.erro, "falha ao criar");
  EXPECT_EQ(arquivos->por_rotulo.count("w3"), 0u);
  EXPECT_EQ(acoes->por_rotulo.count("w3"), 0u);
}

// The last argument places the batch: false puts x, y ahead of the waiting a, b, and true puts
// them behind. The order inside each batch is kept. Sending the same two files twice still leaves
// two allowed roots.
TEST_F(Janelas, BatchPlacementAndTheEventToTheTarget) {
  app.abrir("main");
  const std::string a = arquivo("a"), b = arquivo("b"), x = arquivo("x"), y = arquivo("y");
  arquivos->por_rotulo["main"] = {a, b};
  janelas::abrir_com(app, {x, y}, {}, false);
  EXPECT_EQ(fila("main"), (std::vector<std::string>{x, y, a, b}));
  // Put back to the starting state, so the second call does not build on the result of the first.
  arquivos->por_rotulo["main"] = {a, b};
  janelas::abrir_com(app, {x, y}, {}, true);
  EXPECT_EQ(fila("main"), (std::vector<std::string>{a, b, x, y}));
  ASSERT_EQ(app.eventos.size(), 2u);
  EXPECT_EQ(app.eventos[0].alvo, "main");
  EXPECT_EQ(app.eventos[0].nome, "kl://files-pending");
  EXPECT_EQ(app.eventos[0].payload, nullptr);
  // The accepted paths became allowed roots.
  EXPECT_EQ(raizes->arquivos.size(), 2u);
}

// A refused path is reported to the window but gains no access. The file queue gets its entry even
// though there are no files in the batch.
TEST_F(Janelas, RefusalOnlyBatchQueuesAndNotifiesButAllowsNothing) {
  app.abrir("main");
  janelas::abrir_com(app, {}, {{"/nada.md", "missing"}}, true);
  EXPECT_EQ(recusas->por_rotulo["main"].size(), 1u);
  EXPECT_EQ(arquivos->por_rotulo.count("main"), 1u);  // an empty entry
  EXPECT_EQ(app.eventos.size(), 1u);
  EXPECT_TRUE(raizes->arquivos.empty());

  // A batch with neither files nor refusals sends no event, so the count stays at one.
  janelas::abrir_com(app, {}, {}, true);
  EXPECT_EQ(app.eventos.size(), 1u);
}

TEST_F(Janelas, NoWindowDuringStartUpWaitsUnderMainAfterwardsGetsAWindow) {
  const std::string a = arquivo("a");
  // During start-up nothing is opened and no event goes out; the files just wait under the label
  // "main".
  lancamento->entregue = false;
  janelas::abrir_com(app, {a}, {}, true);
  EXPECT_EQ(fila("main"), std::vector<std::string>{a});
  EXPECT_TRUE(app.eventos.empty());
  EXPECT_TRUE(app.rotulos().empty());

  lancamento->entregue = true;
  // "prefs" alone does not count as a place for files, so a document window is made, and it takes
  // the label w2 although "main" is free.
  app.abrir("prefs");
  janelas::abrir_com(app, {a}, {}, true);
  EXPECT_EQ(app.rotulos(), (std::vector<std::string>{"prefs", "w2"}));
  EXPECT_EQ(fila("w2"), std::vector<std::string>{a});
}

TEST_F(Janelas, SecondLaunch) {
  // Without arguments and with only "prefs": a new empty window.
  app.abrir("prefs");
  janelas::segunda_instancia(app, {}, {});
  EXPECT_EQ(app.rotulos(), (std::vector<std::string>{"prefs", "w2"}));

  // A minimised document window is brought back and nothing is queued.
  auto& w2 = *static_cast<falsos::JanelaFalsa*>(app.janela("w2"));
  w2.minimizada_ = true;
  // Read beforehand because building the window has already focused it once.
  int focos = w2.focada_vezes;
  janelas::segunda_instancia(app, {}, {});
  EXPECT_FALSE(w2.minimizada_);
  EXPECT_EQ(w2.focada_vezes, focos + 1);
  EXPECT_TRUE(app.eventos.empty());

  // A missing path reaches the window as a refusal.
  janelas::segunda_instancia(app, {}, {{"/sumiu.txt", "missing"}});
  EXPECT_EQ(recusas->por_rotulo["w2"].size(), 1u);
}

// Taking empties the queue: a second take gives an empty array for files and null for the action.
TEST_F(Janelas, TakeAndSendCommands) {
  app.abrir("main");
  app.abrir("w2");
  arquivos->por_rotulo["main"] = {"/a", "/b"};
  recusas->por_rotulo["main"] = {{"/c", "badName"}};
  acoes->por_rotulo["main"] = "open";

  EXPECT_EQ(chamar("kl_take_pending_files", Json::object()), std::make_tuple(true, Json{"/a", "/b"}));
  EXPECT_EQ(chamar("kl_take_pending_files", Json::object()), std::make_tuple(true, Json::array()));
  auto [ok, rec] = chamar("kl_take_open_refusals", Json::object());
  EXPECT_EQ(rec.dump(), R"([{"path":"/c","reason":"badName"}])");
  EXPECT_EQ(chamar("kl_take_pending_action", Json::object()), std::make_tuple(true, Json("open")));
  EXPECT_EQ(chamar("kl_take_pending_action", Json::object()), std::make_tuple(true, Json(nullptr)));

  EXPECT_EQ(chamar("kl_send_to_window", Json{{"label", "w9"}, {"paths", {"/x"}}}),
            std::make_tuple(false, Json("A janela w9 não existe mais.")));
  // The label is 100,001 characters long. The message keeps its first 200, the "w" and 199 nines,
  // and ends with an ellipsis, so a huge argument cannot make a huge error.
  EXPECT_EQ(chamar("kl_send_to_window", Json{{"label", "w" + std::string(100'000, '9')}, {"paths", {"/x"}}}),
            std::make_tuple(false, Json("A janela w" + std::string(199, '9') + "… não existe mais.")));
  // An empty list of paths still sends the event and brings the target to the front.
  EXPECT_EQ(chamar("kl_send_to_window", Json{{"label", "w2"}, {"paths", Json::array()}}),
            std::make_tuple(true, Json(nullptr)));
  EXPECT_EQ(app.eventos.back().alvo, "w2");
  EXPECT_EQ(static_cast<falsos::JanelaFalsa*>(app.janela("w2"))->focada_vezes, 1);
  chamar("kl_send_to_window", Json{{"label", "w2"}, {"paths", {"/x", "/y"}}});
  EXPECT_EQ(fila("w2"), (std::vector<std::string>{"/x", "/y"}));

  // The files are queued before the event is sent, so a failed event is reported to the caller
  // without losing the path.
  app.falhar_eventos = true;
  EXPECT_EQ(chamar("kl_send_to_window", Json{{"label", "w2"}, {"paths", {"/z"}}}),
            std::make_tuple(false, Json("evento recusado")));
  EXPECT_EQ(fila("w2").back(), "/z");  // stays queued for the next take
}

// The answer carries the new label, and an empty list of paths leaves no queue entry behind.
TEST_F(Janelas, NewAndCloseWindowCommands) {
  app.abrir("main");
  EXPECT_EQ(chamar("kl_new_window", Json{{"paths", Json::array()}}), std::make_tuple(true, Json("w2")));
  EXPECT_EQ(arquivos->por_rotulo.count("w2"), 0u);
  // The command takes no label; it closes the window that called it. The fake counts the request
  // and keeps the window, so the count can still be read.
  EXPECT_EQ(chamar("kl_close_window", Json::object(), "w2"), std::make_tuple(true, Json(nullptr)));
  EXPECT_EQ(static_cast<falsos::JanelaFalsa*>(app.janela("w2"))->fechamentos, 1);
}

}  // namespace

// Stands after the unnamed namespace but can still use its fixture, because those names are
// visible to the end of the same source file.
TEST_F(Janelas, FilesSentToThePreferencesWindowGoToADocumentWindow) {
  app.abrir("prefs");
  // No document window: one is made with the files already queued.
  EXPECT_EQ(chamar("kl_send_to_window", Json{{"label", "prefs"}, {"paths", {"/a"}}}, "w2"),
            std::make_tuple(true, Json(nullptr)));
  ASSERT_NE(app.janela("w2"), nullptr);
  EXPECT_EQ(fila("w2"), (std::vector<std::string>{"/a"}));
  EXPECT_TRUE(fila("prefs").empty());
  // With document windows the window choice decides: the focused one.
  app.abrir("main");
  // Three document windows are open by now: w2 from the first call, "main" and w3. The focus
  // settles it in favour of w3, not the caller's label.
  app.abrir("w3").foco = true;
  EXPECT_EQ(chamar("kl_send_to_window", Json{{"label", "prefs"}, {"paths", {"/b"}}}, "w2"),
            std::make_tuple(true, Json(nullptr)));
  EXPECT_EQ(fila("w3"), (std::vector<std::string>{"/b"}));
  EXPECT_EQ(app.eventos.back().alvo, "w3");
  EXPECT_TRUE(fila("prefs").empty());
}
