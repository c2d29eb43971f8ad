#pragma once
// Waiting on the default GLib main context, where listeners and D-Bus replies
// arrive in tests that have no running loop of their own.
#include <glib.h>

#include <chrono>
#include <functional>
#include <thread>

namespace laco {

// Runs the default main context until `pronto` holds; gives up after a long
// while so a broken build fails instead of hanging.
inline bool rodar_ate(const std::function<bool()>& pronto) {
  using namespace std::chrono_literals;
  const auto fim = std::chrono::steady_clock::now() + 20s;
  while (!pronto()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Holds the default main context for the test's thread, as the program's main
// thread holds it: work another thread hands to the main thread then waits
// for `rodar_ate` instead of running on the thread that handed it over, beside
// the test's own reads.
class DonoDoContexto {
 public:
  DonoDoContexto() : dono_(g_main_context_acquire(nullptr)) {}
  ~DonoDoContexto() {
    if (dono_) g_main_context_release(nullptr);
  }
  DonoDoContexto(const DonoDoContexto&) = delete;
  DonoDoContexto& operator=(const DonoDoContexto&) = delete;
  bool dono() const { return dono_; }

 private:
  bool dono_;
};

}  // namespace laco
