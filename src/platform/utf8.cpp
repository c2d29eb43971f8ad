/*
 * Measures and shortens text by characters rather than bytes, with each step taken through
 * `ler_escalar_utf8`.
 */
#include "platform/utf8.hpp"

namespace platform {

std::size_t ler_escalar_utf8(std::string_view t, char32_t& cp) {
  if (t.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  const SequenciaUtf8 s = examinar_utf8(p, t.size());
  if (!s.valida) return 0;
  cp = escalar_utf8(p, s.comprimento);
  return s.comprimento;
}

std::size_t bytes_do_prefixo(std::string_view texto, std::size_t maximo) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < maximo && i < texto.size(); ++n) {
    char32_t cp = 0;
    const std::size_t passo = ler_escalar_utf8(texto.substr(i), cp);
    // Stepping one byte over invalid input keeps the loop moving; a lone "\xE2\x82" thus counts as
    // two characters, though `examinar_utf8` reports it as one sequence.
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
