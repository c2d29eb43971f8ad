/*
 * Finds where a byte string stops being UTF-8; the yes/no check and the replacing decoder are
 * built on that offset, while the reader examines one sequence per call. ASCII is skipped in
 * blocks, and other characters go singly through platform::examinar_utf8.
 */
#include "codificacao/utf8_do_padrao.hpp"

#include <cstdint>
#include <cstring>

#include "platform/utf8.hpp"

namespace codificacao {

namespace {

constexpr std::uint64_t BITS_ALTOS = 0x8080808080808080ULL;

inline std::uint64_t carregar8(const unsigned char* p) {
  std::uint64_t v;
  // memcpy because p may be unaligned. Byte order is irrelevant: the mask is the same for all
  // eight bytes.
  std::memcpy(&v, p, 8);
  return v;
}

using platform::examinar_utf8;
using platform::SequenciaUtf8;

std::size_t ascii_a_partir(const unsigned char* p, std::size_t i, std::size_t n) {
  while (i + 16 <= n) {
    // ORing the two words keeps a high bit from any of the 16 bytes, so one test covers both.
    // Twenty ASCII bytes take one step here and four single-byte steps below.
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
      const SequenciaUtf8 s = examinar_utf8(p + i, n - i);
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
    // The loop advances past a bad sequence by this length alone, so it relies on a nonzero
    // comprimento for invalid input.
    i += examinar_utf8(p + i, bytes.size() - i).comprimento;
    saida.append(SUBSTITUTO_UTF8);
    perda = true;
  }
  return perda;
}

char32_t LeitorUtf8::proximo() {
  const auto* p = reinterpret_cast<const unsigned char*>(p_);
  const SequenciaUtf8 s = examinar_utf8(p, restante());
  // Advances before the validity test so that a bad sequence is consumed too; p still marks its
  // start.
  p_ += s.comprimento;
  if (!s.valida) return U'\uFFFD';
  return platform::escalar_utf8(p, s.comprimento);
}

}  // namespace codificacao
