/*
 * Schedules one delayed release of free memory, shared by callers that arrive while it is pending.
 */
#include "framework/memoria.hpp"

#include <atomic>
#include <chrono>

#include "framework/tarefas.hpp"
#include "platform/memoria.hpp"

namespace framework {

namespace {

constexpr std::chrono::milliseconds ATRASO{2000};

std::atomic<bool> marcada{false};

}  // namespace

void devolver_memoria() {
  if (marcada.exchange(true) || tarefas::loop_terminou()) return;
  tarefas::depois(ATRASO, [] {
    // Cleared before the release is queued, so later calls can schedule another.
    marcada = false;
    tarefas::assincrona(platform::devolver_memoria_livre);
  });
}

}  // namespace framework
