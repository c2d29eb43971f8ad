#pragma once
// Texts printed in the margins of every page. The web engine lays the page
// out without page-margin boxes, so the framework stamps them on the pages
// it prints.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct CaixaDeMargem {
  enum class Canto { TopoEsquerda, BaseEsquerda, BaseDireita };
  Canto canto = Canto::TopoEsquerda;
  // Each line as given, printed on one line of its own: one too long for
  // the room ends in an ellipsis where the room ends, as a tab's label
  // does, and a control character prints as U+FFFD, never as a break, a gap
  // or a box of digits (see linha_para_o_papel).
  std::vector<std::string> linhas;
  std::string fonte = "sans-serif 9";  // a Pango font description
  std::uint32_t cor = 0;               // 0xRRGGBB
  // Between the text and the printed area: the text stands above a top box's
  // area and below a bottom box's.
  double afastamento_mm = 0;
  // "{n}" and "{total}" become the page's number and the page count.
  bool numerada = false;
  // Its lines are paths: one too long gives way in its folders first and
  // keeps its last component whole as long as that fits, as a tab's label
  // with a folder part does.
  bool caminhos = false;
};

// A numbered box's line on page `n` of `total`, filled in one pass: a
// number is never read again as a placeholder.
std::string numerar(std::string_view modelo, int n, int total);

// The line as printed: each control character (U+0000 to U+001F, U+007F to
// U+009F), the line and paragraph separators (U+2028, U+2029), which would
// break it, and the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069), which would print the rest of it in
// an order other than the text's, become U+FFFD, the mark of a character
// that cannot be shown, which every text face draws. So does each byte that
// is not UTF-8.
std::string sem_controles(std::string_view linha);

// The most characters a line keeps before the paper cuts it: more than the
// widest paper holds at the boxes' sizes, so the paper's own cut falls
// within them, and a header text of any length costs no more to lay out on
// every page than a full line.
inline constexpr std::size_t MAXIMO_DA_LINHA = 1000;

// The first `maximo` characters of `linha` followed by "…", or `linha` when
// it has no more (UTF-8, cut between characters).
std::string encurtar(std::string_view linha, std::size_t maximo = MAXIMO_DA_LINHA);

// A box's line as it goes to the paper, before its page numbers: without
// controls, and cut to MAXIMO_DA_LINHA; a path's folders and its last
// component (from its last "/") each cut apart, so the name stays for the
// paper to show.
std::string linha_para_o_papel(std::string_view linha, bool caminho = false);

}  // namespace framework
