/*
 * Converts between EUC-JP and UTF-8 by handing the shared multibyte routines a lambda for one
 * sequence or one code point. The decoder reads pairs through jis0208, three-byte sequences
 * through jis0212 and halfwidth katakana by arithmetic. The encoder looks up jis0208 only, so it
 * never writes the three-byte form.
 */
#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/japones.hpp"
#include "codificacao/multibyte.hpp"

namespace codificacao {

bool decodificar_euc_jp(std::string_view bytes, std::string& saida) {
  return decodificar_multibyte(bytes, saida, [](const unsigned char* p, std::size_t restantes) -> Sequencia {
    const unsigned b = p[0];
    if (b != 0x8E && b != 0x8F && !entre(b, 0xA1, 0xFE)) return {1};
    if (restantes < 2) return {restantes};
    const unsigned t = p[1];
    if (b == 0x8E && entre(t, 0xA1, 0xDF)) return {2, 0xFF61 - 0xA1 + t};  // halfwidth katakana
    if (b == 0x8F && entre(t, 0xA1, 0xFE)) {                               // JIS X 0212, three bytes
      if (restantes < 3) return {restantes};
      const unsigned u = p[2];
      // Without the range check a low u would alias into the row before: 8F A2 80 would give 94 -
      // 33 = 61.
      const char32_t ponto = entre(u, 0xA1, 0xFE) ? indices::jis0212().ponto((t - 0xA1) * 94 + u - 0xA1) : 0;
      if (ponto != 0) return {3, ponto};
      // An ASCII third byte is not consumed, so it is read again as text.
      return {u < 0x80 ? 2u : 3u};
    }
    const char32_t ponto =
        entre(b, 0xA1, 0xFE) && entre(t, 0xA1, 0xFE) ? indices::jis0208().ponto((b - 0xA1) * 94 + t - 0xA1) : 0;
    return ponto != 0 ? Sequencia{2, ponto} : erro_no_segundo(t);
  });
}

std::optional<char32_t> codificar_euc_jp(std::string_view texto_utf8, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_jis0208();
  return codificar_multibyte(texto_utf8, saida, [&](char32_t c, std::string& s) {
    if (const auto b = byte_japones(c)) {
      s.push_back(static_cast<char>(*b));
      return true;
    }
    if (meia_largura(c)) {
      acrescentar_bytes(s, 0x8E, c - 0xFF61 + 0xA1);
      return true;
    }
    const auto ponteiro = ponteiros.ponteiro(ponto_japones(c));
    if (!ponteiro) return false;
    // Pointer 283 is 3 * 94 + 1, so it becomes A4 A2; the decoder's sum turns that pair back into
    // 283.
    acrescentar_bytes(s, *ponteiro / 94 + 0xA1, *ponteiro % 94 + 0xA1);
    return true;
  });
}

}  // namespace codificacao
