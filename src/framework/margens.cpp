/*
 * Prepares the text stamped in page margins. A line first loses its control characters and bad
 * bytes, then is cut to a character limit, with a path cut in two separate parts. Filling in page
 * numbers is a separate step over a template.
 */
#include "framework/margens.hpp"

#include "platform/utf8.hpp"

namespace framework {

std::string numerar(std::string_view modelo, int n, int total) {
  static constexpr std::string_view N = "{n}", TOTAL = "{total}";
  std::string s;
  s.reserve(modelo.size() + 8);
  for (std::size_t i = 0; i < modelo.size();) {
    // Inserted digits go to the output and are not rescanned. "{n}/{total}" with 2 and 10 gives
    // "2/10".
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

namespace {

constexpr std::string_view SUBSTITUTO = "\xEF\xBF\xBD";  // U+FFFD

bool controle(char32_t c) {
  return c <= 0x1f || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string sem_controles(std::string_view linha) {
  std::string s;
  s.reserve(linha.size());
  const auto* p = reinterpret_cast<const unsigned char*>(linha.data());
  for (std::size_t i = 0; i < linha.size();) {
    const platform::SequenciaUtf8 seq = platform::examinar_utf8(p + i, linha.size() - i);
    if (!seq.valida || controle(platform::escalar_utf8(p + i, seq.comprimento)))
      s += SUBSTITUTO;
    else
      s.append(linha.substr(i, seq.comprimento));
    i += seq.comprimento;
  }
  return s;
}

std::string encurtar(std::string_view linha, std::size_t maximo) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < linha.size(); ++n) {
    // Tested only while text remains, so a line of exactly `maximo` characters comes back whole:
    // with 3, "abc" stays and "abcd" becomes "abc…".
    if (n == maximo) return std::string(linha.substr(0, i)) + "\u2026";
    // A continuation byte belongs to the character before it.
    do ++i;
    while (i < linha.size() && (static_cast<unsigned char>(linha[i]) & 0xC0) == 0x80);
  }
  return std::string(linha);
}

std::string linha_para_o_papel(std::string_view linha, bool caminho) {
  const std::string limpa = sem_controles(linha);
  const std::size_t barra = caminho ? limpa.find_last_of('/') : std::string::npos;
  // A lone leading "/" has no folders before it, so the line is cut as one. "/a/b.txt" splits into
  // "/a" and "/b.txt".
  if (barra == std::string::npos || barra == 0) return encurtar(limpa);
  const std::string_view v = limpa;
  return encurtar(v.substr(0, barra)) + encurtar(v.substr(barra));
}

}  // namespace framework
