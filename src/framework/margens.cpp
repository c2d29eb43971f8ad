#include "framework/margens.hpp"

namespace framework {

std::string numerar(std::string_view modelo, int n, int total) {
  static constexpr std::string_view N = "{n}", TOTAL = "{total}";
  std::string s;
  s.reserve(modelo.size() + 8);
  for (std::size_t i = 0; i < modelo.size();) {
    if (modelo.substr(i, N.size()) == N) {
      s += std::to_string(n);
      i += N.size();
    } else if (modelo.substr(i, TOTAL.size()) == TOTAL) {
      s += std::to_string(total);
      i += TOTAL.size();
    } else {
      s += modelo[i++];
    }
  }
  return s;
}

std::string sem_controles(std::string_view linha) {
  static constexpr std::string_view SUBSTITUTO = "\xEF\xBF\xBD";
  std::string s;
  s.reserve(linha.size());
  for (std::size_t i = 0; i < linha.size(); ++i) {
    const auto c = static_cast<unsigned char>(linha[i]);
    // U+0080 to U+009F: C2 80 to C2 9F.
    const bool c1 = c == 0xC2 && i + 1 < linha.size() && (static_cast<unsigned char>(linha[i + 1]) & 0xE0) == 0x80;
    if (c1) ++i;
    if (c1 || c <= 0x1f || c == 0x7f) s += SUBSTITUTO;
    else s += linha[i];
  }
  return s;
}

}  // namespace framework
