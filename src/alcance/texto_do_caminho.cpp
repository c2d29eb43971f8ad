#include "alcance/texto_do_caminho.hpp"

namespace alcance {

namespace {

// Length of the valid sequence at `i`, or 0; `falha` then holds how many
// bytes form the maximal invalid subpart (at least 1).
std::size_t sequencia(std::string_view t, std::size_t i, std::size_t& falha) {
  const auto b0 = static_cast<unsigned char>(t[i]);
  falha = 1;
  if (b0 < 0x80) return 1;
  std::size_t n;
  unsigned char baixo = 0x80, alto = 0xBF;  // bounds of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) baixo = 0xA0;  // overlong
    if (b0 == 0xED) alto = 0x9F;   // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) baixo = 0x90;  // overlong
    if (b0 == 0xF4) alto = 0x8F;   // above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= t.size()) {
      falha = k;
      return 0;
    }
    const auto b = static_cast<unsigned char>(t[i + k]);
    const unsigned char min = k == 1 ? baixo : 0x80;
    const unsigned char max = k == 1 ? alto : 0xBF;
    if (b < min || b > max) {
      falha = k;
      return 0;
    }
  }
  return n;
}

}  // namespace

bool utf8_valido(std::string_view bytes) {
  std::size_t falha = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequencia(bytes, i, falha);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string texto_do_caminho(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size());
  std::size_t falha = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequencia(bytes, i, falha);
    if (n == 0) {
      s += SUBSTITUICAO;
      i += falha;
    } else {
      s.append(bytes, i, n);
      i += n;
    }
  }
  return s;
}

}  // namespace alcance
