// A window whose page's process ended by itself: what the host hands back to
// the page it loads again, what it forgets, and when it stops trying.
#include "lib/pagina_terminada.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "alcance/raizes.hpp"
#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"
#include "falsos.hpp"
#include "framework/tarefas.hpp"
#include "geometria/rastro.hpp"
#include "janelas/carga.hpp"
#include "janelas/conteudo.hpp"
#include "janelas/filas.hpp"
#include "laco_principal.hpp"
#include "lib/eventos.hpp"
#include "lib/textos.hpp"
#include "pasta_temporaria.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct PaginaTerminada : ::testing::Test {
  temporario::Dados dados;
  temporario::ErroPadrao log;
  falsos::AppFalso app;
  std::shared_ptr<escrita::EstadoEscrita> e = std::make_shared<escrita::EstadoEscrita>();
  std::shared_ptr<alcance::RaizesPermitidas> raizes = std::make_shared<alcance::RaizesPermitidas>();
  std::shared_ptr<janelas::PendingFiles> fila = std::make_shared<janelas::PendingFiles>();
  std::shared_ptr<janelas::ConteudoDasJanelas> conteudo = std::make_shared<janelas::ConteudoDasJanelas>();
  std::shared_ptr<janelas::VigiasDeCarga> vigias_de_carga = std::make_shared<janelas::VigiasDeCarga>();
  std::shared_ptr<lib::ReiniciosDePagina> reinicios = std::make_shared<lib::ReiniciosDePagina>();
  std::chrono::steady_clock::time_point agora{};
  std::vector<std::function<void()>> vigias;

  void SetUp() override {
    framework::tarefas::marcar_thread_principal();
    app.registrar(e);
    app.registrar(raizes);
    app.registrar(fila);
    app.registrar(conteudo);
    vigias_de_carga->agendar = [](std::chrono::milliseconds, std::function<void()>) {};
    app.registrar(vigias_de_carga);
    reinicios->agora = [this] { return agora; };
    app.registrar(reinicios);
    app.registrar(std::make_shared<geometria::Rastros>());
    e->iniciar_thread = [this](std::function<void()> f) { vigias.push_back(std::move(f)); };
  }

  void terminar(falsos::JanelaFalsa& j) {
    framework::EventoDeJanela ev{framework::TipoEventoDeJanela::PaginaTerminada, {}, nullptr, "caiu"};
    lib::ao_evento_de_janela(app, j, ev);
  }
  bool fechar(falsos::JanelaFalsa& j) {
    bool impedir = false;
    lib::ao_evento_de_janela(app, j, {framework::TipoEventoDeJanela::PedidoDeFechar, {}, &impedir});
    return impedir;
  }
  std::vector<std::string> na_fila(const std::string& rotulo) { return janelas::tirar(*fila, rotulo); }
  // A page call of one of the window-contents commands.
  despacho::Resultado despachar(falsos::JanelaFalsa& j, std::string_view nome, const char* args) {
    for (const auto& c : {janelas::comando_do_conteudo(), janelas::comando_da_reabertura()}) {
      if (c.nome != nome) continue;
      framework::Chamada ch;
      ch.nome = std::string(nome);
      ch.args = framework::Json::parse(args);
      ch.rotulo = j.rotulo();
      ch.app = &app;
      despacho::Argumentos a(nome, &*ch.args);
      return c.corpo(ch, a);
    }
    ADD_FAILURE() << "no command " << nome;
    return {};
  }
  std::size_t eventos(const std::string& alvo, const std::string& nome) {
    std::size_t n = 0;
    for (const auto& ev : app.eventos) n += ev.alvo == alvo && ev.nome == nome;
    return n;
  }
};

TEST_F(PaginaTerminada, TheWindowGetsItsPageBackWithWhatItShowedAndANote) {
  auto& main = app.abrir("main");
  app.abrir("w2");
  janelas::guardar_conteudo(*conteudo, "main", {{"/proj"}, {"/proj/a.md", "/b.txt"}});
  // Unsaved: one tab the last report listed, one it did not yet.
  escrita::marcar_suja(*e, "main", "/b.txt", true, *raizes);
  escrita::marcar_suja(*e, "main", "/novo.txt", true, *raizes);
  escrita::marcar_suja(*e, "w2", "/c.txt", true, *raizes);
  e->edicoes.dados["/b.txt"] = "main";
  {
    std::lock_guard lk(fila->trava);
    fila->por_rotulo["main"] = {"/chegou-antes.txt"};
  }

  terminar(main);

  EXPECT_EQ(main.recargas, 1);
  EXPECT_TRUE(main.falhas.empty());
  EXPECT_THAT(na_fila("main"), ElementsAre("/proj", "/proj/a.md", "/b.txt", "/novo.txt", "/chegou-antes.txt"));
  EXPECT_EQ(eventos("main", "kl://page-restarted"), 1u);
  // The texts died with the page: nothing of main is left to ask about or
  // to hold a claim; the other window keeps its own.
  EXPECT_FALSE(escrita::tem_abas_sujas(*e, "main"));
  EXPECT_TRUE(escrita::tem_abas_sujas(*e, "w2"));
  EXPECT_TRUE(e->edicoes.dados.empty());
  EXPECT_FALSE(fechar(main));
  EXPECT_TRUE(vigias.empty());
  // The new page is watched as any loading page.
  EXPECT_EQ(vigias_de_carga->vez.count("main"), 1u);
  EXPECT_THAT(log.texto(), HasSubstr("[janela] a página de main terminou: caiu\n"));
  EXPECT_THAT(log.texto(), HasSubstr("[janela] página de main carregada de novo; 4 caminho(s) a reabrir\n"));
}

TEST_F(PaginaTerminada, AWindowWithNothingKnownComesBackEmpty) {
  auto& main = app.abrir("main");
  terminar(main);
  EXPECT_EQ(main.recargas, 1);
  EXPECT_TRUE(na_fila("main").empty());
  EXPECT_EQ(eventos("main", "kl://page-restarted"), 1u);
}

TEST_F(PaginaTerminada, ACloseOrQuitWaitingOnTheDeadPageGoesOn) {
  laco::DonoDoContexto dono;
  auto& main = app.abrir("main");
  auto& w2 = app.abrir("w2");
  escrita::marcar_suja(*e, "main", "/a.txt", true, *raizes);
  escrita::marcar_suja(*e, "w2", "/b.txt", true, *raizes);

  // A close asked of the page that then died: the window goes, unasked.
  ASSERT_TRUE(fechar(w2));
  terminar(w2);
  EXPECT_EQ(w2.recargas, 0);
  EXPECT_TRUE(e->pedidos.dados.empty());
  ASSERT_TRUE(laco::rodar_ate([&] { return w2.destruida; }));
  EXPECT_THAT(log.texto(), HasSubstr("[janela] w2: o pedido de fechar segue sem a página\n"));

  // A quit asked of it: asked again, and the page still comes back should
  // another window keep the program running.
  bool impedir = false;
  lib::ao_evento_do_app(app, {framework::TipoEventoDoApp::PedidoDeSaida, 0, &impedir});
  ASSERT_TRUE(impedir);
  terminar(main);
  EXPECT_EQ(main.recargas, 1);
  EXPECT_THAT(app.saidas, ElementsAre(0));
  EXPECT_TRUE(e->pedidos.dados.empty());
}

TEST_F(PaginaTerminada, ACloseOrQuitThePageWasAskingAboutGoesOnToo) {
  laco::DonoDoContexto dono;
  auto& main = app.abrir("main");
  auto& w2 = app.abrir("w2");
  main.foco = true;
  main.pronta = true;
  escrita::marcar_suja(*e, "main", "/a.txt", true, *raizes);
  escrita::marcar_suja(*e, "w2", "/b.txt", true, *raizes);

  // The page acknowledged the close and shows its question when it dies:
  // the window goes, as it would have for an unacknowledged one.
  ASSERT_TRUE(fechar(w2));
  escrita::reconhecer_pedido(*e, "w2");
  terminar(w2);
  EXPECT_EQ(w2.recargas, 0);
  ASSERT_TRUE(laco::rodar_ate([&] { return w2.destruida; }));

  // A question the page ended with the window kept holds nothing more.
  auto& w3 = app.abrir("w3");
  escrita::marcar_suja(*e, "w3", "/c.txt", true, *raizes);
  ASSERT_TRUE(fechar(w3));
  escrita::reconhecer_pedido(*e, "w3");
  escrita::encerrar_pergunta(*e, "w3");
  terminar(w3);
  EXPECT_EQ(w3.recargas, 1);
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(w3.destruida);

  // The same for a quit: asked again, and the window of the other unsaved
  // tab answers (its page back, its draft recovered), not the focused one
  // still loading its page again.
  w3.pronta = true;
  escrita::marcar_suja(*e, "w3", "/c.txt", true, *raizes);
  bool impedir = false;
  lib::ao_evento_do_app(app, {framework::TipoEventoDoApp::PedidoDeSaida, 0, &impedir});
  ASSERT_TRUE(impedir);
  ASSERT_EQ(app.eventos.back().alvo, "main");
  escrita::reconhecer_pedido(*e, "main");
  terminar(main);
  EXPECT_EQ(main.recargas, 1);
  EXPECT_THAT(app.saidas, ElementsAre(0));
  app.eventos.clear();
  impedir = false;
  lib::ao_evento_do_app(app, {framework::TipoEventoDoApp::PedidoDeSaida, 0, &impedir});
  ASSERT_TRUE(impedir);
  ASSERT_EQ(eventos("w3", "kl://quit-requested"), 1u);
  EXPECT_EQ(eventos("main", "kl://quit-requested"), 0u);
}

TEST_F(PaginaTerminada, APageThatDiesAgainWithinAMinuteIsNotLoadedAThirdTime) {
  auto& main = app.abrir("main");
  janelas::guardar_conteudo(*conteudo, "main", {{}, {"/a.txt"}});
  terminar(main);
  ASSERT_EQ(main.recargas, 1);
  na_fila("main");

  agora += lib::ENTRE_REINICIOS - 1s;
  janelas::guardar_conteudo(*conteudo, "main", {{}, {"/a.txt"}});
  terminar(main);
  EXPECT_EQ(main.recargas, 1);
  EXPECT_THAT(main.falhas, ElementsAre(std::string(lib::PAGINA_PAROU_DE_NOVO)));
  EXPECT_TRUE(na_fila("main").empty());
  EXPECT_THAT(log.texto(), HasSubstr("[janela] a página de main terminou de novo em menos de 60s"));

  // Another window's page, and this one's after a quiet minute, come back.
  auto& w2 = app.abrir("w2");
  terminar(w2);
  EXPECT_EQ(w2.recargas, 1);
  agora += lib::ENTRE_REINICIOS;
  terminar(main);
  EXPECT_EQ(main.recargas, 2);

  // A quit waiting on a page not loaded again still goes on.
  escrita::registrar_pedido(*e, "main", escrita::TipoDePedido::sair);
  terminar(main);
  EXPECT_EQ(main.recargas, 2);
  EXPECT_THAT(app.saidas, ElementsAre(0));
}

TEST_F(PaginaTerminada, ANewWindowUnderAClosedOnesLabelHasNoRestartBehindIt) {
  auto& velha = app.abrir("w2");
  terminar(velha);
  ASSERT_EQ(velha.recargas, 1);
  lib::ao_evento_de_janela(app, velha, {framework::TipoEventoDeJanela::Destruida, {}, nullptr});
  velha.destruida = true;

  // Ctrl+N a few seconds later takes the label again; its page dies once.
  agora += 8s;
  auto& nova = app.abrir("w2");
  terminar(nova);
  EXPECT_EQ(nova.recargas, 1);
  EXPECT_TRUE(nova.falhas.empty());
}

TEST_F(PaginaTerminada, ThePageLoadedAgainIsToldWhichTabWasOnScreenOnce) {
  auto& main = app.abrir("main");
  auto& w2 = app.abrir("w2");
  main.pronta = true;
  ASSERT_TRUE(despachar(main, "kl_set_window_contents",
                        R"({"roots":[],"files":["/p/a.md","/p/b.md","/p/c.md"],"active":"/p/b.md"})").ok());
  // A path that is no tab's is not kept.
  ASSERT_TRUE(despachar(w2, "kl_set_window_contents", R"({"roots":[],"files":["/p/d.md"],"active":"/etc/x"})").ok());
  EXPECT_EQ(despachar(main, "kl_take_reopening", "{}").valor, nullptr);

  terminar(main);
  terminar(w2);
  EXPECT_EQ(despachar(main, "kl_take_reopening", "{}").valor, framework::Json::parse(R"({"active":"/p/b.md"})"));
  EXPECT_EQ(despachar(main, "kl_take_reopening", "{}").valor, nullptr);
  EXPECT_EQ(despachar(w2, "kl_take_reopening", "{}").valor, framework::Json::parse(R"({"active":null})"));
}

// ----- the watch over a loading page -------------------------------------------

TEST_F(PaginaTerminada, ALoadingPageIsJudgedByWhatTheEngineSaysOfIt) {
  using janelas::Olhar;
  using framework::EstadoDaCarga;
  const EstadoDaCarga trabalhando{.desde_o_inicio = 10s, .confirmada = true};
  struct Caso {
    const char* nome;
    // The page has reached the host, and the engine's word, at each look.
    bool pronta_na_primeira;
    EstadoDaCarga na_primeira;
    bool pronta_na_segunda;
    EstadoDaCarga na_segunda;
    Olhar primeira, segunda;
    int recargas;
    std::size_t falhas;
  };
  const Caso casos[] = {
      {"reached the host in time", true, trabalhando, true, trabalhando, Olhar::Viva, Olhar::Esquecida, 0, 0},
      // Starved of the processor: its new process still starting, or its
      // document come, the process answering the engine or silent a few
      // seconds, as under one long script.
      {"slow but working", false, {.desde_o_inicio = 10s}, false,
       {.desde_o_inicio = 30s, .confirmada = true, .sem_resposta = 4s}, Olhar::Lenta, Olhar::Lenta, 0, 0},
      {"its document asked for and held", false, {.desde_o_inicio = 10s, .documento_retido = true}, true,
       trabalhando, Olhar::Recarregada, Olhar::Viva, 1, 0},
      {"its document never asked for", false, {.desde_o_inicio = janelas::PRAZO_SEM_DOCUMENTO}, false,
       {.desde_o_inicio = 15s, .documento_retido = true}, Olhar::Recarregada, Olhar::Falhou, 1, 1},
      {"its load failed, twice", false, {.desde_o_inicio = 10s, .confirmada = true, .falhou = true}, false,
       {.desde_o_inicio = 15s, .falhou = true}, Olhar::Recarregada, Olhar::Falhou, 1, 1},
      {"its process stopped answering", false,
       {.desde_o_inicio = 20s, .confirmada = true, .sem_resposta = janelas::PRAZO_SEM_RESPOSTA}, false,
       {.desde_o_inicio = 15s, .sem_resposta = 12s}, Olhar::Recarregada, Olhar::Falhou, 1, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto& j = app.abrir("w2");
    const auto vez = janelas::nova_vigia(*vigias_de_carga, "w2");
    j.pronta = c.pronta_na_primeira;
    j.carga = c.na_primeira;
    EXPECT_EQ(janelas::olhar_carga(app, "w2", vez, false), c.primeira);
    j.pronta = j.pronta || c.pronta_na_segunda;
    j.carga = c.na_segunda;
    EXPECT_EQ(janelas::olhar_carga(app, "w2", vez, c.primeira == Olhar::Recarregada), c.segunda);
    EXPECT_EQ(j.recargas, c.recargas);
    EXPECT_EQ(j.falhas.size(), c.falhas);
    if (c.segunda == Olhar::Lenta) {
      // Looked at until it calls, never loaded again.
      j.pronta = true;
      EXPECT_EQ(janelas::olhar_carga(app, "w2", vez, false), Olhar::Viva);
    }
    // Nothing is left to look at.
    EXPECT_EQ(janelas::olhar_carga(app, "w2", vez, true), Olhar::Esquecida);
    j.destruida = true;
  }
  EXPECT_THAT(log.texto(), HasSubstr("[boot] a página de w2 não deu sinal em 10s — carregando de novo "
                                     "(o documento pedido não veio)\n"));
  EXPECT_THAT(log.texto(), HasSubstr("carregando de novo (o documento não chegou em 60s)\n"));
  EXPECT_THAT(log.texto(), HasSubstr("— mostrando o erro na janela (a carga falhou)\n"));
  EXPECT_THAT(log.texto(), HasSubstr("carregando de novo (o processo não responde há 10s)\n"));
  // The slow page is said once in the log, not at every look.
  const std::string lenta = "[boot] a página de w2 ainda não deu sinal (documento a caminho, processo respondendo)";
  const auto primeira = log.texto().find(lenta);
  ASSERT_NE(primeira, std::string::npos);
  EXPECT_EQ(log.texto().find(lenta, primeira + 1), std::string::npos);
}

TEST_F(PaginaTerminada, AWatchReplacedOrOfAClosedWindowDoesNothing) {
  auto& j = app.abrir("w2");
  const auto velha = janelas::nova_vigia(*vigias_de_carga, "w2");
  const auto nova = janelas::nova_vigia(*vigias_de_carga, "w2");
  EXPECT_EQ(janelas::olhar_carga(app, "w2", velha, false), janelas::Olhar::Esquecida);
  j.destruida = true;
  EXPECT_EQ(janelas::olhar_carga(app, "w2", nova, false), janelas::Olhar::Esquecida);
  EXPECT_EQ(j.recargas, 0);
  EXPECT_TRUE(j.falhas.empty());
}

}  // namespace
