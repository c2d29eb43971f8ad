#pragma once
// What the Japanese encoders share before their own tables: the two signs
// written as ASCII bytes, halfwidth katakana, and the minus sign that the
// tables hold as a fullwidth hyphen-minus.
#include <optional>

namespace codificacao {

inline std::optional<unsigned char> byte_japones(char32_t c) {
  if (c == 0xA5) return 0x5C;
  if (c == 0x203E) return 0x7E;
  return std::nullopt;
}

constexpr bool meia_largura(char32_t c) { return c >= 0xFF61 && c <= 0xFF9F; }

constexpr char32_t ponto_japones(char32_t c) { return c == 0x2212 ? 0xFF0D : c; }

}  // namespace codificacao
