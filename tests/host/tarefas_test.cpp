// A task that lets an exception escape does not take its worker with it, and
// leaves a line naming where it ran. What only the main thread may touch
// stops a debug build when another thread touches it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/tarefas.hpp"
#include "pasta_temporaria.hpp"

namespace {

using ::testing::HasSubstr;

TEST(Tarefas, AnEscapedExceptionIsLoggedWithThePoolAndTheNextTaskStillRuns) {
  temporario::ErroPadrao log;
  std::promise<void> depois;
  {
    framework::Pool pool("kl-teste", 0, 1);
    pool.executar([] { throw std::runtime_error("falhou de propósito"); });
    pool.executar([] { throw 7; });
    pool.executar([&] { depois.set_value(); });
    ASSERT_EQ(depois.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
  EXPECT_THAT(log.texto(), HasSubstr("[tarefas] kl-teste: uma tarefa terminou com exceção: falhou de propósito\n"));
  EXPECT_THAT(log.texto(), HasSubstr("[tarefas] kl-teste: uma tarefa terminou com exceção: exceção desconhecida\n"));
}

TEST(Tarefas, AnEscapedExceptionInAnOrderedQueueIsLoggedAndTheQueueGoesOn) {
  temporario::ErroPadrao log;
  std::promise<void> depois;
  auto fila = framework::FilaEmOrdem::criar();
  fila->executar([] { throw std::logic_error("na fila"); });
  fila->executar([&] { depois.set_value(); });
  ASSERT_EQ(depois.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_THAT(log.texto(), HasSubstr("[tarefas] kl-ordered: uma tarefa terminou com exceção: na fila\n"));
}

// After the main loop the program tears its windows down on the main thread
// while workers may still hand work over: none of it may run then, neither on
// the thread that handed it nor on the main thread inside that teardown.
TEST(Tarefas, WorkHandedToTheMainThreadAfterItsLoopEndedNeverRuns) {
  framework::tarefas::marcar_thread_principal();
  framework::tarefas::marcar_fim_do_loop();
  std::atomic<int> rodou{0};
  framework::tarefas::no_principal([&] { ++rodou; });
  std::thread([&] { framework::tarefas::no_principal([&] { ++rodou; }); }).join();
  EXPECT_EQ(rodou.load(), 0);
}

// Work handed over from inside a signal (a print operation's "done", a
// window's "destroy") that frees the object emitting it must wait until the
// signal has returned; work for the main thread handed over there runs at
// once.
TEST(Tarefas, WorkForTheNextTurnWaitsUntilTheRunningCallbackHasReturned) {
  framework::tarefas::marcar_thread_principal();
  struct Estado {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::vector<std::string> ordem;
  } e;
  g_idle_add(
      [](gpointer p) -> gboolean {
        auto* e = static_cast<Estado*>(p);
        framework::tarefas::na_proxima_volta([e] {
          e->ordem.push_back("next turn");
          g_main_loop_quit(e->loop);
        });
        framework::tarefas::no_principal([e] { e->ordem.push_back("main thread"); });
        e->ordem.push_back("callback returns");
        return G_SOURCE_REMOVE;
      },
      &e);
  const guint guarda = g_timeout_add_seconds(
      20, [](gpointer loop) -> gboolean { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
      e.loop);
  g_main_loop_run(e.loop);
  g_source_remove(guarda);
  g_main_loop_unref(e.loop);
  EXPECT_EQ(e.ordem, (std::vector<std::string>{"main thread", "callback returns", "next turn"}));
}

// A window's method run by a worker is the fault that corrupts GTK far from
// where it happened; a debug build stops at the call and names it. On the
// main thread the same call goes on.
TEST(Tarefas, WhatOnlyTheMainThreadMayTouchStopsADebugBuildWhenAWorkerTouchesIt) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check exists only where assertions are on";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  framework::tarefas::marcar_thread_principal();
  framework::tarefas::exigir_thread_principal("Janela::mostrar");
  EXPECT_DEATH(std::thread([] { framework::tarefas::exigir_thread_principal("Janela::mostrar"); }).join(),
               "\\[tarefas\\] Janela::mostrar chamado fora da thread principal");
#endif
}

}  // namespace
