#include "codificacao/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace codificacao {

namespace {

constexpr std::uint64_t BITS_ALTOS = 0x8080808080808080ULL;

inline std::uint64_t carregar8(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// What a sequence starting at p (with `resta` bytes available, at least 1)
// is: its length when it is well-formed, otherwise the number of bytes the
// standard's decoder consumes for the one U+FFFD it emits (the lead and the
// continuation bytes that were acceptable before the first one that was not,
// or all that is left when the input ends inside the sequence).
struct Sequencia {
  unsigned comprimento;
  bool valida;
};

inline Sequencia examinar(const unsigned char* p, std::size_t resta) {
  const unsigned c = p[0];
  if (c < 0x80) return {1, true};
  unsigned precisa;
  unsigned minimo = 0x80, maximo = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    precisa = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    precisa = 2;
    if (c == 0xE0) minimo = 0xA0;
    if (c == 0xED) maximo = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    precisa = 3;
    if (c == 0xF0) minimo = 0x90;
    if (c == 0xF4) maximo = 0x8F;
  } else {
    return {1, false};
  }
  for (unsigned k = 1; k <= precisa; ++k) {
    if (k >= resta) return {k, false};
    const unsigned b = p[k];
    if (b < minimo || b > maximo) return {k, false};
    minimo = 0x80;
    maximo = 0xBF;
  }
  return {precisa + 1, true};
}

std::size_t ascii_a_partir(const unsigned char* p, std::size_t i, std::size_t n) {
  while (i + 16 <= n) {
    if ((carregar8(p + i) | carregar8(p + i + 8)) & BITS_ALTOS) break;
    i += 16;
  }
  while (i + 8 <= n && !(carregar8(p + i) & BITS_ALTOS)) i += 8;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::size_t prefixo_ascii(std::string_view texto) {
  return ascii_a_partir(reinterpret_cast<const unsigned char*>(texto.data()), 0, texto.size());
}

std::size_t fim_do_utf8_valido(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (true) {
    i = ascii_a_partir(p, i, n);
    if (i >= n) return n;
    // Stay on the per-character path while the text is not ASCII, so that
    // scripts written entirely outside ASCII do not pay for failed 16-byte
    // probes at every character.
    do {
      const Sequencia s = examinar(p + i, n - i);
      if (!s.valida) return i;
      i += s.comprimento;
    } while (i < n && p[i] >= 0x80);
  }
}

bool utf8_valido(std::string_view bytes) { return fim_do_utf8_valido(bytes) == bytes.size(); }

bool decodificar_utf8(std::string_view bytes, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  bool perda = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t resto_valido = fim_do_utf8_valido(bytes.substr(i));
    saida.append(bytes.data() + i, resto_valido);
    i += resto_valido;
    if (i >= bytes.size()) break;
    i += examinar(p + i, bytes.size() - i).comprimento;
    saida.append(SUBSTITUTO_UTF8);
    perda = true;
  }
  return perda;
}

char32_t LeitorUtf8::proximo() {
  const auto* p = reinterpret_cast<const unsigned char*>(p_);
  const Sequencia s = examinar(p, restante());
  p_ += s.comprimento;
  if (!s.valida) return U'\uFFFD';
  switch (s.comprimento) {
    case 1:
      return p[0];
    case 2:
      return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
      return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
      return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
             (p[3] & 0x3F);
  }
}

}  // namespace codificacao
