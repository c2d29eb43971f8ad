#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

namespace {

constexpr bool entre(unsigned b, unsigned de, unsigned ate) { return b >= de && b <= ate; }

}  // namespace

bool decodificar_euc_jp(std::string_view bytes, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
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
    if (b != 0x8E && b != 0x8F && !entre(b, 0xA1, 0xFE)) {
      substituir();
      ++i;
      continue;
    }
    if (i + 1 >= n) {  // the input ends after a lead byte
      substituir();
      break;
    }
    const unsigned t = p[i + 1];
    if (b == 0x8E && entre(t, 0xA1, 0xDF)) {  // halfwidth katakana
      acrescentar_utf8(saida, 0xFF61 - 0xA1 + t);
      i += 2;
      continue;
    }
    if (b == 0x8F && entre(t, 0xA1, 0xFE)) {  // JIS X 0212, three bytes
      if (i + 2 >= n) {
        substituir();
        break;
      }
      const unsigned u = p[i + 2];
      const char32_t ponto = entre(u, 0xA1, 0xFE) ? indices::jis0212().ponto((t - 0xA1) * 94 + u - 0xA1) : 0;
      if (ponto != 0) {
        acrescentar_utf8(saida, ponto);
        i += 3;
      } else {
        substituir();
        i += u < 0x80 ? 2 : 3;
      }
      continue;
    }
    const char32_t ponto =
        entre(b, 0xA1, 0xFE) && entre(t, 0xA1, 0xFE) ? indices::jis0208().ponto((b - 0xA1) * 94 + t - 0xA1) : 0;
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

std::optional<char32_t> codificar_euc_jp(std::string_view texto_utf8, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_jis0208();
  saida.reserve(saida.size() + texto_utf8.size());
  LeitorUtf8 leitor(texto_utf8);
  while (!leitor.acabou()) {
    const char32_t original = leitor.proximo();
    char32_t c = original;
    if (c < 0x80) {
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
      saida.push_back(static_cast<char>(0x8E));
      saida.push_back(static_cast<char>(c - 0xFF61 + 0xA1));
      continue;
    }
    if (c == 0x2212) c = 0xFF0D;
    const auto ponteiro = ponteiros.ponteiro(c);
    if (!ponteiro) return original;
    saida.push_back(static_cast<char>(*ponteiro / 94 + 0xA1));
    saida.push_back(static_cast<char>(*ponteiro % 94 + 0xA1));
  }
  return std::nullopt;
}

}  // namespace codificacao
