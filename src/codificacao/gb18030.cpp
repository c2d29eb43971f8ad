#include <array>
#include <cstdint>
#include <utility>

#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

namespace {

constexpr bool entre(unsigned b, unsigned de, unsigned ate) { return b >= de && b <= ate; }

// GB18030-2022 gave these two-byte codes ordinary code points, which is what
// they decode to now; text written earlier holds the private-use code points
// that GB18030-2005 mapped them to, and those still encode to the same bytes.
constexpr std::array<std::pair<char32_t, std::uint16_t>, 18> USO_PRIVADO_DE_2005{{
    {0xE78D, 0xA6D9}, {0xE78E, 0xA6DA}, {0xE78F, 0xA6DB}, {0xE790, 0xA6DC}, {0xE791, 0xA6DD}, {0xE792, 0xA6DE},
    {0xE793, 0xA6DF}, {0xE794, 0xA6EC}, {0xE795, 0xA6ED}, {0xE796, 0xA6F3}, {0xE81E, 0xFE59}, {0xE826, 0xFE61},
    {0xE82B, 0xFE66}, {0xE82C, 0xFE67}, {0xE832, 0xFE6D}, {0xE843, 0xFE7E}, {0xE854, 0xFE90}, {0xE864, 0xFEA0},
}};

}  // namespace

bool decodificar_gb18030(std::string_view bytes, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const auto& indice = indices::gb18030();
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
    if (b == 0x80) {
      acrescentar_utf8(saida, 0x20AC);
      ++i;
      continue;
    }
    if (b == 0xFF) {
      substituir();
      ++i;
      continue;
    }
    // The input ending inside a sequence is one error, however far it got.
    if (i + 1 >= n) {
      substituir();
      break;
    }
    const unsigned t = p[i + 1];
    if (entre(t, 0x30, 0x39)) {
      if (i + 2 >= n) {
        substituir();
        break;
      }
      const unsigned u = p[i + 2];
      if (!entre(u, 0x81, 0xFE)) {
        substituir();  // the digit and this byte are read again
        ++i;
        continue;
      }
      if (i + 3 >= n) {
        substituir();
        break;
      }
      const unsigned v = p[i + 3];
      if (!entre(v, 0x30, 0x39)) {
        substituir();  // the last three bytes are read again
        ++i;
        continue;
      }
      const auto ponteiro =
          static_cast<std::uint32_t>((((b - 0x81) * 10 + t - 0x30) * 126 + u - 0x81) * 10 + v - 0x30);
      const auto ponto = indices::ponto_das_faixas_gb18030(ponteiro);
      if (ponto) {
        acrescentar_utf8(saida, *ponto);
      } else {
        substituir();
      }
      i += 4;
      continue;
    }
    char32_t ponto = 0;
    if (entre(t, 0x40, 0x7E) || entre(t, 0x80, 0xFE)) {
      ponto = indice.ponto((b - 0x81) * 190 + (t - (t < 0x7F ? 0x40 : 0x41)));
    }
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

std::optional<char32_t> codificar_gb18030(std::string_view texto_utf8, bool gbk, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_gb18030();
  saida.reserve(saida.size() + texto_utf8.size());
  LeitorUtf8 leitor(texto_utf8);
  while (!leitor.acabou()) {
    const char32_t c = leitor.proximo();
    if (c < 0x80) {
      saida.push_back(static_cast<char>(c));
      continue;
    }
    // Decoding gives U+3000 for the two-byte code once mapped here; nothing
    // is to encode to it.
    if (c == 0xE5E5) return c;
    if (gbk && c == 0x20AC) {
      saida.push_back(static_cast<char>(0x80));
      continue;
    }
    bool escrito = false;
    for (const auto& [ponto, codigo] : USO_PRIVADO_DE_2005) {
      if (ponto == c) {
        saida.push_back(static_cast<char>(codigo >> 8));
        saida.push_back(static_cast<char>(codigo & 0xFF));
        escrito = true;
        break;
      }
    }
    if (escrito) continue;
    if (const auto ponteiro = ponteiros.ponteiro(c)) {
      const std::size_t trail = *ponteiro % 190;
      saida.push_back(static_cast<char>(*ponteiro / 190 + 0x81));
      saida.push_back(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41)));
      continue;
    }
    if (gbk) return c;
    std::uint32_t ponteiro = indices::ponteiro_das_faixas_gb18030(c);
    const std::uint32_t b1 = ponteiro / (10 * 126 * 10);
    ponteiro %= 10 * 126 * 10;
    const std::uint32_t b2 = ponteiro / (10 * 126);
    ponteiro %= 10 * 126;
    const std::uint32_t b3 = ponteiro / 10;
    const std::uint32_t b4 = ponteiro % 10;
    saida.push_back(static_cast<char>(b1 + 0x81));
    saida.push_back(static_cast<char>(b2 + 0x30));
    saida.push_back(static_cast<char>(b3 + 0x81));
    saida.push_back(static_cast<char>(b4 + 0x30));
  }
  return std::nullopt;
}

}  // namespace codificacao
