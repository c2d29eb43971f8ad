#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

bool decodificar_euc_kr(std::string_view bytes, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const auto& indice = indices::euc_kr();
  saida.reserve(saida.size() + n + n / 2);
  bool perda = false;
  std::size_t i = 0;
  while (i < n) {
    i = copiar_ascii(bytes, i, saida);
    if (i >= n) break;
    const unsigned b = p[i];
    if (b < 0x81 || b > 0xFE) {
      saida.append(SUBSTITUTO_UTF8);
      perda = true;
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      saida.append(SUBSTITUTO_UTF8);
      perda = true;
      break;
    }
    const unsigned t = p[i + 1];
    const char32_t ponto = (t >= 0x41 && t <= 0xFE) ? indice.ponto((b - 0x81) * 190 + (t - 0x41)) : 0;
    if (ponto != 0) {
      acrescentar_utf8(saida, ponto);
      i += 2;
    } else {
      saida.append(SUBSTITUTO_UTF8);
      perda = true;
      i += t < 0x80 ? 1 : 2;
    }
  }
  return perda;
}

std::optional<char32_t> codificar_euc_kr(std::string_view texto_utf8, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_euc_kr();
  saida.reserve(saida.size() + texto_utf8.size());
  LeitorUtf8 leitor(texto_utf8);
  while (!leitor.acabou()) {
    const char32_t c = leitor.proximo();
    if (c < 0x80) {
      saida.push_back(static_cast<char>(c));
      continue;
    }
    const auto ponteiro = ponteiros.ponteiro(c);
    if (!ponteiro) return c;
    saida.push_back(static_cast<char>(*ponteiro / 190 + 0x81));
    saida.push_back(static_cast<char>(*ponteiro % 190 + 0x41));
  }
  return std::nullopt;
}

}  // namespace codificacao
