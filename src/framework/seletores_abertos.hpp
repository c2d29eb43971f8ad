#pragma once
// The windows that show a file chooser now. A window shows one at a time: a
// page that asks again and again must neither stack dialogs over itself nor
// hold the main thread building them, so a second request is refused before
// it reaches the main thread.
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace framework {

class SeletoresAbertos {
 public:
  // A window's place, held while its chooser is open; dropping it frees the
  // window for the next chooser. Moves, never copies.
  class Vaga {
   public:
    Vaga() = default;
    Vaga(Vaga&& outra) noexcept;
    Vaga& operator=(Vaga&& outra) noexcept;
    Vaga(const Vaga&) = delete;
    Vaga& operator=(const Vaga&) = delete;
    ~Vaga() { liberar(); }

    explicit operator bool() const { return dono_ != nullptr; }

   private:
    friend class SeletoresAbertos;
    Vaga(SeletoresAbertos* dono, std::string janela) : dono_(dono), janela_(std::move(janela)) {}
    void liberar();

    SeletoresAbertos* dono_ = nullptr;
    std::string janela_;
  };

  // The place of the window of that label, or an empty one when the window
  // already shows a chooser. Any thread.
  Vaga reservar(std::string_view janela);

 private:
  std::mutex trava_;
  std::set<std::string, std::less<>> janelas_;
};

}  // namespace framework
