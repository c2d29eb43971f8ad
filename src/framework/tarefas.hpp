#pragma once
// The task runtime: a worker pool for asynchronous commands, an elastic pool
// for blocking work (file reads, dialogs that wait), hand-off to the main
// thread and timers on it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace framework {

class Pool {
 public:
  // Keeps at least `minimo` threads; grows up to `maximo` while every thread is
  // busy; a thread above the minimum ends after `ocioso` without work.
  Pool(std::string nome, std::size_t minimo, std::size_t maximo,
       std::chrono::milliseconds ocioso = std::chrono::seconds(10));
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void executar(std::function<void()> tarefa);

 private:
  void trabalhar();

  std::string nome_;
  std::size_t minimo_, maximo_;
  std::chrono::milliseconds ocioso_;
  std::mutex trava_;
  std::condition_variable cv_;
  std::condition_variable cv_fim_;
  std::deque<std::function<void()>> fila_;
  std::size_t threads_ = 0;
  std::size_t livres_ = 0;
  bool parando_ = false;
};

// Runs the tasks given to it one at a time, in the order they were given, on
// the blocking pool: work that must keep its order without holding the main
// thread. A task may block (on the disk, or waiting for the main thread); the
// next one waits for it. Tasks keep the queue alive until they have all run.
class FilaEmOrdem : public std::enable_shared_from_this<FilaEmOrdem> {
 public:
  static std::shared_ptr<FilaEmOrdem> criar() { return std::shared_ptr<FilaEmOrdem>(new FilaEmOrdem()); }
  void executar(std::function<void()> tarefa);

 private:
  FilaEmOrdem() = default;
  void esvaziar();

  std::mutex trava_;
  std::deque<std::function<void()>> fila_;
  bool rodando_ = false;
};

namespace tarefas {

// Work that may wait on nothing but CPU.
void assincrona(std::function<void()> tarefa);
// Work that may block on the disk, a dialog or another process.
void bloqueante(std::function<void()> tarefa);
// Runs on the thread of the main loop (GTK and WebKit live there): at once
// when called there, otherwise on the loop's next turn. The program's main
// thread owns the main context from its start, so this holds before the loop
// runs too; where no thread owns it (a test without a loop) the caller runs
// it. Once the loop has ended it never runs.
void no_principal(std::function<void()> tarefa);
// Runs `tarefa` on the main thread and waits for it; runs it directly when
// already on the main thread. Answers false when the main loop is gone.
bool no_principal_e_esperar(std::function<void()> tarefa);
// Runs `tarefa` on the main thread on a later turn of the loop, never at
// once: for work that must wait until the signal being handled has
// returned (freeing the object that emits it, say). Once the loop has
// ended it never runs.
void na_proxima_volta(std::function<void()> tarefa);
// One-shot timer on the main thread.
void depois(std::chrono::milliseconds atraso, std::function<void()> tarefa);

void marcar_thread_principal();
bool na_thread_principal();
// Ends the program with a line naming `quem` when it runs off the main
// thread: GTK and WebKit objects touched from another thread corrupt memory
// far from the fault, long after it. Only where assertions are on (no
// NDEBUG): the debug and sanitizer builds.
#ifdef NDEBUG
inline void exigir_thread_principal(const char*) {}
#else
void exigir_thread_principal(const char* quem);
#endif
// Set once the main loop has ended: waits on it would never return.
void marcar_fim_do_loop();
bool loop_terminou();

}  // namespace tarefas
}  // namespace framework
