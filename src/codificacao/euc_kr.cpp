/*
 * Converts between EUC-KR and UTF-8 with one index of 190 pointers per lead byte, used forwards to
 * decode and through its reverse table to encode.
 */
#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/multibyte.hpp"

namespace codificacao {

bool decodificar_euc_kr(std::string_view bytes, std::string& saida) {
  const auto& indice = indices::euc_kr();
  return decodificar_multibyte(bytes, saida, [&](const unsigned char* p, std::size_t restantes) -> Sequencia {
    const unsigned b = p[0];
    if (!entre(b, 0x81, 0xFE)) return {1};
    if (restantes < 2) return {restantes};
    const unsigned t = p[1];
    // Trail bytes 0x41 to 0xFE fill a row of 190: B0 A1 gives 47 * 190 + 96 = 9026. A result of 0
    // covers both a bad trail byte and an empty entry.
    const char32_t ponto = entre(t, 0x41, 0xFE) ? indice.ponto((b - 0x81) * 190 + (t - 0x41)) : 0;
    return ponto != 0 ? Sequencia{2, ponto} : erro_no_segundo(t);
  });
}

std::optional<char32_t> codificar_euc_kr(std::string_view texto_utf8, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_euc_kr();
  return codificar_multibyte(texto_utf8, saida, [&](char32_t c, std::string& s) {
    const auto ponteiro = ponteiros.ponteiro(c);
    if (!ponteiro) return false;
    // Undoes the decoder's sum: 9026 / 190 = 47 and remainder 96 give B0 A1.
    acrescentar_bytes(s, *ponteiro / 190 + 0x81, *ponteiro % 190 + 0x41);
    return true;
  });
}

}  // namespace codificacao
