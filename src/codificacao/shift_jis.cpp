#include <cstdint>

#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

bool decodificar_shift_jis(std::string_view bytes, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const auto& jis = indices::jis0208();
  saida.reserve(saida.size() + n + n / 2);
  bool perda = false;
  std::size_t i = 0;
  while (i < n) {
    i = copiar_ascii(bytes, i, saida);
    if (i >= n) break;
    const unsigned b = p[i];
    if (b == 0x80) {
      acrescentar_utf8(saida, 0x80);
      ++i;
    } else if (b >= 0xA1 && b <= 0xDF) {
      acrescentar_utf8(saida, 0xFF61 - 0xA1 + b);
      ++i;
    } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      if (i + 1 >= n) {
        saida.append(SUBSTITUTO_UTF8);
        perda = true;
        break;
      }
      const unsigned t = p[i + 1];
      char32_t ponto = 0;
      if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) {
        const unsigned deslocamento = t < 0x7F ? 0x40 : 0x41;
        const unsigned deslocamento_lead = b < 0xA0 ? 0x81 : 0xC1;
        const std::size_t ponteiro = (b - deslocamento_lead) * 188 + t - deslocamento;
        // The user-defined area maps onto the private use area.
        ponto = (ponteiro >= 8836 && ponteiro <= 10715) ? static_cast<char32_t>(0xE000 - 8836 + ponteiro)
                                                         : jis.ponto(ponteiro);
      }
      if (ponto != 0) {
        acrescentar_utf8(saida, ponto);
        i += 2;
      } else {
        saida.append(SUBSTITUTO_UTF8);
        perda = true;
        i += t < 0x80 ? 1 : 2;  // an ASCII trail byte is read again on its own
      }
    } else {
      saida.append(SUBSTITUTO_UTF8);
      perda = true;
      ++i;
    }
  }
  return perda;
}

std::optional<char32_t> codificar_shift_jis(std::string_view texto_utf8, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_shift_jis();
  saida.reserve(saida.size() + texto_utf8.size());
  LeitorUtf8 leitor(texto_utf8);
  while (!leitor.acabou()) {
    const char32_t original = leitor.proximo();
    char32_t c = original;
    if (c <= 0x80) {
      saida.push_back(static_cast<char>(c));
      continue;
    }
    if (c == 0xA5) {
      saida.push_back(0x5C);
      continue;
    }
    if (c == 0x203E) {
      saida.push_back(0x7E);
      continue;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
      saida.push_back(static_cast<char>(c - 0xFF61 + 0xA1));
      continue;
    }
    if (c == 0x2212) c = 0xFF0D;
    const auto ponteiro = ponteiros.ponteiro(c);
    if (!ponteiro) return original;
    const std::size_t lead = *ponteiro / 188;
    const std::size_t deslocamento_lead = lead < 0x1F ? 0x81 : 0xC1;
    const std::size_t trail = *ponteiro % 188;
    const std::size_t deslocamento = trail < 0x3F ? 0x40 : 0x41;
    saida.push_back(static_cast<char>(lead + deslocamento_lead));
    saida.push_back(static_cast<char>(trail + deslocamento));
  }
  return std::nullopt;
}

}  // namespace codificacao
