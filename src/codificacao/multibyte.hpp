#pragma once
// The loops that the multi-byte legacy decoders and encoders share; each
// encoding supplies only how one sequence reads and how one character is
// written.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

// What a decoder makes of the sequence at the head of what is left: how many
// bytes it takes and what they stand for. No code point is an error, written
// as U+FFFD. Big5 has four codes for a letter with a combining mark, hence a
// second code point.
struct Sequencia {
  std::size_t bytes;
  char32_t ponto = 0;
  char32_t marca = 0;
};

// A bad trail byte is an error over the lead alone when it is ASCII, read
// again on its own; otherwise the pair is taken by the error.
constexpr Sequencia erro_no_segundo(unsigned segundo) { return {segundo < 0x80 ? 1u : 2u}; }

constexpr bool entre(unsigned b, unsigned de, unsigned ate) { return b >= de && b <= ate; }

// ASCII runs are copied as they are; `ler(p, restantes)` reads the sequence
// at `p` (never ASCII, `restantes` ≥ 1). The input ending inside a sequence
// is one error: `ler` answers it as taking every byte left.
template <class Ler>
bool decodificar_multibyte(std::string_view bytes, std::string& saida, Ler ler) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  saida.reserve(saida.size() + n + n / 2);
  bool perda = false;
  std::size_t i = 0;
  while (i < n) {
    i = copiar_ascii(bytes, i, saida);
    if (i >= n) break;
    const Sequencia s = ler(p + i, n - i);
    if (s.ponto == 0) {
      saida.append(SUBSTITUTO_UTF8);
      perda = true;
    } else {
      acrescentar_utf8(saida, s.ponto);
      if (s.marca != 0) acrescentar_utf8(saida, s.marca);
    }
    i += s.bytes;
  }
  return perda;
}

// ASCII is written as it is; `escrever(c, saida)` writes any other scalar
// value and answers false when the encoding has no bytes for it, which ends
// the text there and is answered.
template <class Escrever>
std::optional<char32_t> codificar_multibyte(std::string_view texto_utf8, std::string& saida, Escrever escrever) {
  saida.reserve(saida.size() + texto_utf8.size());
  LeitorUtf8 leitor(texto_utf8);
  while (!leitor.acabou()) {
    const char32_t c = leitor.proximo();
    if (c < 0x80) {
      saida.push_back(static_cast<char>(c));
    } else if (!escrever(c, saida)) {
      return c;
    }
  }
  return std::nullopt;
}

inline void acrescentar_bytes(std::string& saida, unsigned primeiro, unsigned segundo) {
  saida.push_back(static_cast<char>(primeiro));
  saida.push_back(static_cast<char>(segundo));
}

}  // namespace codificacao
