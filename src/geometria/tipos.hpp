#pragma once
// The records of window geometry. Positions and sizes here are physical
// pixels (logical pixels times the scale factor), so that window-state.json
// keeps the same meaning on screens of different scales; the framework speaks
// logical pixels, and the conversion happens only where a window is measured
// or placed.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "framework/app.hpp"

namespace geometria {

using framework::Retangulo;
using Instante = std::chrono::steady_clock::time_point;

// The saved record of one window, also the object stored per label in
// window-state.json.
struct Geometria {
  double x = 0, y = 0;             // content area's top-left corner
  double largura = 0, altura = 0;  // content size, at `fator`
  bool maximizada = false;         // then x..altura are the rectangle to return to
  bool tela_cheia = false;
  double fator = 1;

  Retangulo retangulo() const { return {x, y, largura, altura}; }
  bool operator==(const Geometria&) const = default;
};

// One measurement of a window.
struct Medida {
  Retangulo conteudo;
  bool maximizada = false;
  bool minimizada = false;
  bool tela_cheia = false;
  // The work area of the monitor showing most of the window; none while
  // minimised or when no monitor is known.
  std::optional<Retangulo> area;
  double fator = 1;
};

// A window's recent geometry while it moves and resizes.
struct Rastro {
  // The last rectangle that held for at least 800 ms before the next change.
  std::optional<Retangulo> firme;
  // The latest rectangle measured, also while maximised.
  std::optional<Retangulo> pendente;
  bool maximizada = false;
  // The latest rectangle with the instant it was measured; none while
  // maximised, so a maximised rectangle never becomes firm.
  std::optional<std::pair<Retangulo, Instante>> ultimo;
};

// What a restored window still needs once it is visible.
enum class Exibicao { Normal, Maximizada, TelaCheia };

// Readable forms for log lines.
std::string texto(const Retangulo& r);
std::string texto(const Geometria& g);
std::string texto(const Medida& m);
std::string texto(const Rastro& r);
std::string texto(double v);

}  // namespace geometria
