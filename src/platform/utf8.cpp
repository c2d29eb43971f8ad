#include "platform/utf8.hpp"

namespace platform {

std::size_t ler_escalar_utf8(std::string_view t, char32_t& cp) {
  if (t.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(t[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t n;
  char32_t minimo;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F, minimo = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F, minimo = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07, minimo = 0x10000;
  } else {
    return 0;
  }
  if (t.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

std::size_t bytes_do_prefixo(std::string_view texto, std::size_t maximo) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < maximo && i < texto.size(); ++n) {
    char32_t cp = 0;
    const std::size_t passo = ler_escalar_utf8(texto.substr(i), cp);
    i += passo == 0 ? 1 : passo;
  }
  return i;
}

std::string prefixo_limitado(std::string_view texto, std::size_t maximo) {
  const std::size_t n = bytes_do_prefixo(texto, maximo);
  if (n == texto.size()) return std::string(texto);
  return std::string(texto.substr(0, n)) + "…";
}

}  // namespace platform
