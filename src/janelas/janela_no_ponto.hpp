#pragma once
// Which of the program's windows is on top at a point of the screen, for a
// tab dragged out of its window. Only the program's own windows count: a
// window of another program over the point is not seen.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "despacho/comando.hpp"
#include "framework/app.hpp"

namespace janelas {

// What the choice reads of one window.
struct JanelaNaTela {
  std::string rotulo;
  bool visivel = false;
  bool minimizada = false;
  double fator = 1;
  std::optional<framework::Retangulo> moldura;  // frame included, physical pixels
  std::optional<std::uint64_t> id_nativo;
};

// The desktop's stacking of top-level windows, top first.
class Empilhamento {
 public:
  virtual ~Empilhamento() = default;
  // The window manager's list; nothing when no window manager keeps one.
  virtual std::optional<std::vector<std::uint64_t>> do_gerenciador() const = 0;
  // The display server's own order, read only when the other is missing.
  virtual std::vector<std::uint64_t> do_servidor() const = 0;
};

// Windows in the framework's enumeration order; `x`, `y` in logical pixels.
// Null when no window of the program other than the caller's own is on top
// there. The preferences window is never answered: it has no place to put a
// tab.
std::optional<std::string> janela_no_ponto(const std::vector<JanelaNaTela>& janelas, double x, double y,
                                           std::string_view chamadora, const Empilhamento& pilha);

// Reads every window of the application. Main thread.
std::vector<JanelaNaTela> janelas_na_tela(framework::App& app);

// kl_window_at {x, y}: the label on top at the point, or null.
despacho::Comando comando_janela_no_ponto();

}  // namespace janelas
