#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

bool decodificar_big5(std::string_view bytes, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const auto& indice = indices::big5();
  saida.reserve(saida.size() + n + n / 2);
  bool perda = false;
  auto substituir = [&] {
    saida.append(SUBSTITUTO_UTF8);
    perda = true;
  };
  std::size_t i = 0;
  while (i < n) {
    i = copiar_ascii(bytes, i, saida);
    if (i >= n) break;
    const unsigned b = p[i];
    if (b < 0x81 || b > 0xFE) {
      substituir();
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      substituir();
      break;
    }
    const unsigned t = p[i + 1];
    if (!((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE))) {
      substituir();
      i += t < 0x80 ? 1 : 2;
      continue;
    }
    const std::size_t ponteiro = (b - 0x81) * 157 + (t - (t < 0x7F ? 0x40 : 0x62));
    // Four codes stand for a letter with a combining mark: two code points.
    switch (ponteiro) {
      case 1133:
        saida.append("\u00CA\u0304");
        i += 2;
        continue;
      case 1135:
        saida.append("\u00CA\u030C");
        i += 2;
        continue;
      case 1164:
        saida.append("\u00EA\u0304");
        i += 2;
        continue;
      case 1166:
        saida.append("\u00EA\u030C");
        i += 2;
        continue;
      default:
        break;
    }
    const char32_t ponto = indice.ponto(ponteiro);
    if (ponto != 0) {
      acrescentar_utf8(saida, ponto);
      i += 2;
    } else {
      substituir();
      i += t < 0x80 ? 1 : 2;
    }
  }
  return perda;
}

std::optional<char32_t> codificar_big5(std::string_view texto_utf8, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_big5();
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
    const std::size_t trail = *ponteiro % 157;
    saida.push_back(static_cast<char>(*ponteiro / 157 + 0x81));
    saida.push_back(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62)));
  }
  return std::nullopt;
}

}  // namespace codificacao
