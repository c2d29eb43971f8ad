/*
 * Converts between Big5 and UTF-8 through a pointer, the position of a character in a table of
 * rows of 157. Both directions hand a lambda for one character to the shared multi-byte routines,
 * which run it over the text.
 */
#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/multibyte.hpp"

namespace codificacao {

bool decodificar_big5(std::string_view bytes, std::string& saida) {
  const auto& indice = indices::big5();
  return decodificar_multibyte(bytes, saida, [&](const unsigned char* p, std::size_t restantes) -> Sequencia {
    const unsigned b = p[0];
    if (!entre(b, 0x81, 0xFE)) return {1};
    if (restantes < 2) return {restantes};
    const unsigned t = p[1];
    if (!entre(t, 0x40, 0x7E) && !entre(t, 0xA1, 0xFE)) return erro_no_segundo(t);
    // Trail bytes 0x40..0x7E fill columns 0..62 and 0xA1..0xFE columns 63..156. For A4 40 this is
    // 35 * 157 + 0 = 5495.
    const std::size_t ponteiro = (b - 0x81) * 157 + (t - (t < 0x7F ? 0x40 : 0x62));
    // Four codes stand for a letter with a combining mark: two code points.
    switch (ponteiro) {
      case 1133: return {2, 0x00CA, 0x0304};
      case 1135: return {2, 0x00CA, 0x030C};
      case 1164: return {2, 0x00EA, 0x0304};
      case 1166: return {2, 0x00EA, 0x030C};
      default: break;
    }
    const char32_t ponto = indice.ponto(ponteiro);
    return ponto != 0 ? Sequencia{2, ponto} : erro_no_segundo(t);
  });
}

std::optional<char32_t> codificar_big5(std::string_view texto_utf8, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_big5();
  return codificar_multibyte(texto_utf8, saida, [&](char32_t c, std::string& s) {
    const auto ponteiro = ponteiros.ponteiro(c);
    if (!ponteiro) return false;
    const std::size_t trail = *ponteiro % 157;
    // Undoes the decoder's sum: 5495 gives row 35 and column 0, hence A4 40.
    acrescentar_bytes(s, *ponteiro / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62));
    return true;
  });
}

}  // namespace codificacao
