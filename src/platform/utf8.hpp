#pragma once
// Reading one UTF-8 sequence: the one reader behind every walk over UTF-8 in
// the host (log lines, addresses, path texts and the decoders' fast paths).
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// What the bytes at the start of a text are: the length of a well-formed
// sequence, or, when they form none, how many bytes the Encoding Standard's
// decoder consumes for its one U+FFFD (the lead and the continuation bytes
// that were acceptable before the first one that was not, or all that is
// left when the text ends inside the sequence). Inline: the decoders call it
// per character.
struct SequenciaUtf8 {
  unsigned comprimento;
  bool valida;
};

// `resta` is at least 1.
inline SequenciaUtf8 examinar_utf8(const unsigned char* p, std::size_t resta) {
  const unsigned c = p[0];
  if (c < 0x80) return {1, true};
  unsigned precisa;
  unsigned minimo = 0x80, maximo = 0xBF;  // bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    precisa = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    precisa = 2;
    if (c == 0xE0) minimo = 0xA0;  // overlong
    if (c == 0xED) maximo = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    precisa = 3;
    if (c == 0xF0) minimo = 0x90;  // overlong
    if (c == 0xF4) maximo = 0x8F;  // above U+10FFFF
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

// The scalar value of a well-formed sequence of `comprimento` bytes.
inline char32_t escalar_utf8(const unsigned char* p, unsigned comprimento) {
  switch (comprimento) {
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

// Length of the valid UTF-8 sequence at the start of `t`, with its scalar
// value in `cp`; 0 when the first byte begins no valid sequence (overlong
// forms, surrogates and values past U+10FFFF included).
std::size_t ler_escalar_utf8(std::string_view t, char32_t& cp);

// How much of an outside text an error or log text quotes.
inline constexpr std::size_t CARACTERES_CITADOS = 200;

// `texto` when it holds at most `maximo` characters; otherwise its first
// `maximo` characters followed by "…", so a huge input sent by the page
// costs no more than that in the answer that quotes it. The cut falls between
// characters; a byte that is not valid UTF-8 counts as one character.
std::string prefixo_limitado(std::string_view texto, std::size_t maximo = CARACTERES_CITADOS);

// The byte length of the part `prefixo_limitado` keeps (all of `texto` when
// nothing is cut), for quoting forms that put the mark elsewhere.
std::size_t bytes_do_prefixo(std::string_view texto, std::size_t maximo = CARACTERES_CITADOS);

}  // namespace platform
