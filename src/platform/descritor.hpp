/*
 * Owns one file descriptor and closes it when the owner is destroyed or takes over another. A
 * value of -1 means empty, and a move leaves the source so, which keeps two owners from closing
 * the same number.
 */
#pragma once
// One open file descriptor, closed with its owner.
#include <unistd.h>

#include <utility>

namespace platform {

class Descritor {
 public:
  Descritor() = default;
  explicit Descritor(int fd) : fd_(fd) {}
  Descritor(Descritor&& outro) noexcept : fd_(std::exchange(outro.fd_, -1)) {}
  Descritor& operator=(Descritor&& outro) noexcept {
    if (this != &outro) {
      fechar();
      fd_ = std::exchange(outro.fd_, -1);
    }
    return *this;
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  ~Descritor() { fechar(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // The caller must close what this returns.
  int soltar() { return std::exchange(fd_, -1); }

 private:
  void fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

}  // namespace platform
