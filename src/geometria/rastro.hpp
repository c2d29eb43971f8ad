#pragma once
// The in-memory trace of every window's recent geometry, from which the
// rectangle to save is chosen: the many rectangles a drag or a maximise
// passes through must not be taken for the one the user left the window at.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "geometria/tipos.hpp"

namespace geometria {

// How long a rectangle must hold before the next change to count as firm.
inline constexpr std::chrono::milliseconds TEMPO_FIRME{800};

// Label → trace, under one lock. Entries are never removed: a label that
// comes back finds its old trace until its window is restored.
class Rastros {
 public:
  using Relogio = std::function<Instante()>;

  explicit Rastros(Relogio relogio = std::chrono::steady_clock::now);

  // Records one measurement of a moved or resized window. A minimised or
  // full-screen window, or one smaller than 1 x 1, leaves the trace as it is.
  void anotar(const std::string& rotulo, const Medida& m);

  std::optional<Rastro> copia(const std::string& rotulo) const;
  void redefinir(const std::string& rotulo, const Rastro& r);

 private:
  mutable std::mutex trava_;
  Relogio relogio_;
  std::map<std::string, Rastro> por_rotulo_;
};

// The traces the application holds (registered at start-up; tests register
// their own, with their own clock).
Rastros& rastros_de(const framework::App& app);

}  // namespace geometria
