#include "framework/tarefas.hpp"

#include <glib.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/log.hpp"

namespace framework {

namespace {

// Inside a catch: a task reports its own failures, so one that escapes is a
// fault worth a line naming where it ran and what escaped.
void registrar_escape(std::string_view onde) {
  std::string motivo;
  try {
    throw;
  } catch (const std::exception& e) {
    motivo = e.what();
  } catch (...) {
    motivo = "exceção desconhecida";
  }
  platform::log_linha("[tarefas] " + std::string(onde) + ": uma tarefa terminou com exceção: " + motivo);
}

}  // namespace

Pool::Pool(std::string nome, std::size_t minimo, std::size_t maximo, std::chrono::milliseconds ocioso)
    : nome_(std::move(nome)), minimo_(minimo), maximo_(std::max<std::size_t>(maximo, 1)), ocioso_(ocioso) {}

Pool::~Pool() {
  std::unique_lock lk(trava_);
  parando_ = true;
  cv_.notify_all();
  // Threads are detached; wait until they have all left before members die.
  cv_fim_.wait(lk, [&] { return threads_ == 0; });
}

void Pool::executar(std::function<void()> tarefa) {
  std::lock_guard lk(trava_);
  fila_.push_back(std::move(tarefa));
  if (livres_ >= fila_.size()) {
    cv_.notify_one();
    return;
  }
  if (threads_ < maximo_) {
    ++threads_;
    std::thread([this] { trabalhar(); }).detach();
  } else {
    cv_.notify_one();
  }
}

void Pool::trabalhar() {
  std::unique_lock lk(trava_);
  for (;;) {
    ++livres_;
    bool tem = cv_.wait_for(lk, ocioso_, [&] { return parando_ || !fila_.empty(); });
    --livres_;
    if (parando_ && fila_.empty()) break;
    if (!tem) {
      if (threads_ > minimo_) break;
      continue;
    }
    auto tarefa = std::move(fila_.front());
    fila_.pop_front();
    lk.unlock();
    try {
      tarefa();
    } catch (...) {
      // One that escapes must not take the worker (and the process) with it.
      registrar_escape(nome_);
    }
    lk.lock();
  }
  --threads_;
  cv_fim_.notify_all();
}

void FilaEmOrdem::executar(std::function<void()> tarefa) {
  std::lock_guard lk(trava_);
  fila_.push_back(std::move(tarefa));
  if (rodando_) return;
  rodando_ = true;
  tarefas::bloqueante([eu = shared_from_this()] { eu->esvaziar(); });
}

void FilaEmOrdem::esvaziar() {
  for (;;) {
    std::function<void()> tarefa;
    {
      std::lock_guard lk(trava_);
      if (fila_.empty()) {
        rodando_ = false;
        return;
      }
      tarefa = std::move(fila_.front());
      fila_.pop_front();
    }
    try {
      tarefa();
    } catch (...) {
      registrar_escape("kl-ordered");
    }
  }
}

namespace tarefas {
namespace {

Pool& pool_assincrono() {
  static auto* p = new Pool("kl-async", 0, std::max(2u, std::thread::hardware_concurrency()));
  return *p;
}

Pool& pool_bloqueante() {
  static auto* p = new Pool("kl-blocking", 0, 512);
  return *p;
}

std::atomic<bool> fim_do_loop{false};
std::thread::id principal;

gboolean rodar(gpointer dados) {
  auto* f = static_cast<std::function<void()>*>(dados);
  try {
    (*f)();
  } catch (...) {
    registrar_escape("kl-main");
  }
  return G_SOURCE_REMOVE;
}

void apagar(gpointer dados) { delete static_cast<std::function<void()>*>(dados); }

}  // namespace

void assincrona(std::function<void()> tarefa) { pool_assincrono().executar(std::move(tarefa)); }
void bloqueante(std::function<void()> tarefa) { pool_bloqueante().executar(std::move(tarefa)); }

void na_proxima_volta(std::function<void()> tarefa) {
  g_idle_add_full(G_PRIORITY_DEFAULT, rodar, new std::function<void()>(std::move(tarefa)), apagar);
}

void no_principal(std::function<void()> tarefa) {
  if (loop_terminou()) {
    // Nothing may run inline once the loop is over: from another thread it
    // would touch GTK beside the main thread's teardown, and on the main
    // thread it would free a window inside its own destroy signal. The task
    // waits, with what it holds, for a turn that never comes.
    na_proxima_volta(std::move(tarefa));
    return;
  }
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, rodar, new std::function<void()>(std::move(tarefa)),
                             apagar);
}

bool no_principal_e_esperar(std::function<void()> tarefa) {
  if (na_thread_principal()) {
    tarefa();
    return true;
  }
  if (loop_terminou()) return false;
  auto feito = std::make_shared<std::promise<void>>();
  auto fut = feito->get_future();
  no_principal([tarefa = std::move(tarefa), feito] {
    try {
      tarefa();
    } catch (...) {
      registrar_escape("kl-main");
    }
    feito->set_value();
  });
  while (fut.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (loop_terminou()) return false;
  }
  return true;
}

void depois(std::chrono::milliseconds atraso, std::function<void()> tarefa) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(atraso.count()), rodar,
                     new std::function<void()>(std::move(tarefa)), apagar);
}

void marcar_thread_principal() { principal = std::this_thread::get_id(); }
bool na_thread_principal() { return std::this_thread::get_id() == principal; }

#ifndef NDEBUG
void exigir_thread_principal(const char* quem) {
  if (na_thread_principal()) return;
  platform::log_linha(std::string("[tarefas] ") + quem + " chamado fora da thread principal");
  std::abort();
}
#endif
void marcar_fim_do_loop() { fim_do_loop = true; }
bool loop_terminou() { return fim_do_loop; }

}  // namespace tarefas
}  // namespace framework
