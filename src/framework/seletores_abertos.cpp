/*
 * Keeps a locked set of window labels, each held by a movable place that erases its label when
 * released. A place points back to its set, which must outlive it.
 */
#include "framework/seletores_abertos.hpp"

#include <utility>

namespace framework {

SeletoresAbertos::Vaga::Vaga(Vaga&& outra) noexcept
    : dono_(std::exchange(outra.dono_, nullptr)), janela_(std::move(outra.janela_)) {}

SeletoresAbertos::Vaga& SeletoresAbertos::Vaga::operator=(Vaga&& outra) noexcept {
  if (this != &outra) {
    liberar();
    // Emptying the source keeps its destructor from freeing the label now held here.
    dono_ = std::exchange(outra.dono_, nullptr);
    janela_ = std::move(outra.janela_);
  }
  return *this;
}

void SeletoresAbertos::Vaga::liberar() {
  if (!dono_) return;
  {
    std::lock_guard lk(dono_->trava_);
    dono_->janelas_.erase(janela_);
  }
  dono_ = nullptr;
}

SeletoresAbertos::Vaga SeletoresAbertos::reservar(std::string_view janela) {
  std::lock_guard lk(trava_);
  if (!janelas_.emplace(janela).second) return {};
  return Vaga(this, std::string(janela));
}

}  // namespace framework
