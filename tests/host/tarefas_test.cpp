// A task that lets an exception escape does not take its worker with it, and
// leaves a line naming where it ran.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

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

}  // namespace
