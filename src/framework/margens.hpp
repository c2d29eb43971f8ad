#pragma once
// Texts printed in the margins of every page. The web engine lays the page
// out without page-margin boxes, so the framework stamps them on the pages
// it prints.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct CaixaDeMargem {
  enum class Canto { TopoEsquerda, BaseEsquerda, BaseDireita };
  Canto canto = Canto::TopoEsquerda;
  // Each line as given: a control character prints as U+FFFD, never as a
  // break, a gap or a box of digits.
  std::vector<std::string> linhas;
  std::string fonte = "sans-serif 9";  // a Pango font description
  std::uint32_t cor = 0;               // 0xRRGGBB
  // Between the text and the printed area: the text stands above a top box's
  // area and below a bottom box's.
  double afastamento_mm = 0;
  // "{n}" and "{total}" become the page's number and the page count.
  bool numerada = false;
};

// A numbered box's line on page `n` of `total`, filled in one pass: a
// number is never read again as a placeholder.
std::string numerar(std::string_view modelo, int n, int total);

// The line as printed: each control character (U+0000 to U+001F, U+007F to
// U+009F) becomes U+FFFD, the mark of a character that cannot be shown,
// which every text face draws. `linha` is UTF-8.
std::string sem_controles(std::string_view linha);

}  // namespace framework
