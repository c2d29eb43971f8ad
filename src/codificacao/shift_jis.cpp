/*
 * Converts between Shift_JIS and UTF-8: the shared multi-byte loops walk the input and copy ASCII,
 * while the lambdas here handle one sequence or character. Byte pairs and characters meet in a
 * pointer, lead row times 188 plus trail column.
 */
#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/japones.hpp"
#include "codificacao/multibyte.hpp"

namespace codificacao {

bool decodificar_shift_jis(std::string_view bytes, std::string& saida) {
  const auto& jis = indices::jis0208();
  return decodificar_multibyte(bytes, saida, [&](const unsigned char* p, std::size_t restantes) -> Sequencia {
    const unsigned b = p[0];
    if (b == 0x80) return {1, 0x80};
    if (entre(b, 0xA1, 0xDF)) return {1, 0xFF61 - 0xA1 + b};
    if (!entre(b, 0x81, 0x9F) && !entre(b, 0xE0, 0xFC)) return {1};
    if (restantes < 2) return {restantes};
    const unsigned t = p[1];
    if (!entre(t, 0x40, 0x7E) && !entre(t, 0x80, 0xFC)) return erro_no_segundo(t);
    // 0x7F is not a trail byte, so trails above it shift down by one: 0x7E is column 62 and 0x80
    // is column 63.
    const unsigned deslocamento = t < 0x7F ? 0x40 : 0x41;
    const unsigned deslocamento_lead = b < 0xA0 ? 0x81 : 0xC1;
    // Bytes 0x82 0xA0 give 1 * 188 + 0xA0 - 0x41 = 283.
    const std::size_t ponteiro = (b - deslocamento_lead) * 188 + t - deslocamento;
    // The user-defined area maps onto the private use area.
    const char32_t ponto = (ponteiro >= 8836 && ponteiro <= 10715) ? static_cast<char32_t>(0xE000 - 8836 + ponteiro)
                                                                    : jis.ponto(ponteiro);
    return ponto != 0 ? Sequencia{2, ponto} : erro_no_segundo(t);
  });
}

// When a character has no bytes, those written before it stay in `saida`.
std::optional<char32_t> codificar_shift_jis(std::string_view texto_utf8, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_shift_jis();
  return codificar_multibyte(texto_utf8, saida, [&](char32_t c, std::string& s) {
    if (c == 0x80) {
      s.push_back(static_cast<char>(0x80));
      return true;
    }
    if (const auto b = byte_japones(c)) {
      s.push_back(static_cast<char>(*b));
      return true;
    }
    if (meia_largura(c)) {
      s.push_back(static_cast<char>(c - 0xFF61 + 0xA1));
      return true;
    }
    const auto ponteiro = ponteiros.ponteiro(ponto_japones(c));
    if (!ponteiro) return false;
    const std::size_t lead = *ponteiro / 188;
    const std::size_t trail = *ponteiro % 188;
    // Undoes the decoder's arithmetic: 283 splits into 1 and 95, giving 0x82 0xA0. From row 0x1F
    // on, leads resume at 0xE0.
    acrescentar_bytes(s, lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41));
    return true;
  });
}

}  // namespace codificacao
