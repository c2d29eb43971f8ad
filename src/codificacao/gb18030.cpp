#include <array>
#include <cstdint>
#include <utility>

#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/multibyte.hpp"

namespace codificacao {

namespace {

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
  const auto& indice = indices::gb18030();
  return decodificar_multibyte(bytes, saida, [&](const unsigned char* p, std::size_t restantes) -> Sequencia {
    const unsigned b = p[0];
    if (b == 0x80) return {1, 0x20AC};
    if (b == 0xFF) return {1};
    // The input ending inside a sequence is one error, however far it got.
    if (restantes < 2) return {restantes};
    const unsigned t = p[1];
    if (entre(t, 0x30, 0x39)) {
      if (restantes < 3) return {restantes};
      const unsigned u = p[2];
      if (!entre(u, 0x81, 0xFE)) return {1};  // the digit and this byte are read again
      if (restantes < 4) return {restantes};
      const unsigned v = p[3];
      if (!entre(v, 0x30, 0x39)) return {1};  // the last three bytes are read again
      const auto ponteiro =
          static_cast<std::uint32_t>((((b - 0x81) * 10 + t - 0x30) * 126 + u - 0x81) * 10 + v - 0x30);
      return {4, indices::ponto_das_faixas_gb18030(ponteiro).value_or(0)};
    }
    char32_t ponto = 0;
    if (entre(t, 0x40, 0x7E) || entre(t, 0x80, 0xFE)) {
      ponto = indice.ponto((b - 0x81) * 190 + (t - (t < 0x7F ? 0x40 : 0x41)));
    }
    return ponto != 0 ? Sequencia{2, ponto} : erro_no_segundo(t);
  });
}

std::optional<char32_t> codificar_gb18030(std::string_view texto_utf8, bool gbk, std::string& saida) {
  const auto& ponteiros = indices::ponteiros_gb18030();
  return codificar_multibyte(texto_utf8, saida, [&](char32_t c, std::string& s) {
    // Decoding gives U+3000 for the two-byte code once mapped here; nothing
    // is to encode to it.
    if (c == 0xE5E5) return false;
    if (gbk && c == 0x20AC) {
      s.push_back(static_cast<char>(0x80));
      return true;
    }
    for (const auto& [ponto, codigo] : USO_PRIVADO_DE_2005) {
      if (ponto == c) {
        acrescentar_bytes(s, codigo >> 8, codigo & 0xFF);
        return true;
      }
    }
    if (const auto ponteiro = ponteiros.ponteiro(c)) {
      const std::size_t trail = *ponteiro % 190;
      acrescentar_bytes(s, *ponteiro / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41));
      return true;
    }
    if (gbk) return false;
    std::uint32_t ponteiro = indices::ponteiro_das_faixas_gb18030(c);
    const std::uint32_t b1 = ponteiro / (10 * 126 * 10);
    ponteiro %= 10 * 126 * 10;
    const std::uint32_t b2 = ponteiro / (10 * 126);
    ponteiro %= 10 * 126;
    acrescentar_bytes(s, b1 + 0x81, b2 + 0x30);
    acrescentar_bytes(s, ponteiro / 10 + 0x81, ponteiro % 10 + 0x30);
    return true;
  });
}

}  // namespace codificacao
