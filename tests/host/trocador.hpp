#pragma once
// Another process's work, in a thread: two names exchanged as fast as it can
// (renameat2 RENAME_EXCHANGE) while it lives, so that a path text looked up
// twice names two different things.
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class Trocador {
 public:
  Trocador(std::string a, std::string b)
      : t_([this, a = std::move(a), b = std::move(b)](std::stop_token parar) {
          while (!parar.stop_requested())
            if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++trocas;
        }) {}
  std::atomic<long> trocas{0};

 private:
  std::jthread t_;
};

// A race is only worth something run many times over, however slow the
// machine (the sanitizers make each call several times dearer): at least two
// seconds and 150 calls, up to a minute.
inline bool seguir_correndo(std::chrono::steady_clock::time_point inicio, long feitas) {
  const auto passou = std::chrono::steady_clock::now() - inicio;
  if (passou > std::chrono::seconds(60)) return false;
  return passou < std::chrono::seconds(2) || feitas < 150;
}
