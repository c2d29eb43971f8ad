#pragma once
// UTF-8: the validator that decides whether a file is UTF-8, the Encoding
// Standard's UTF-8 decoder, and the small helpers every other decoder and
// encoder uses to write and read UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace codificacao {

// Whether `bytes` is entirely well-formed UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF, no truncated sequence at the end.
// NUL bytes are ordinary characters.
bool utf8_valido(std::string_view bytes);

// The offset of the first byte that starts an ill-formed sequence, or
// bytes.size() when there is none.
std::size_t fim_do_utf8_valido(std::string_view bytes);

// The standard's UTF-8 decoder (no byte-order-mark handling), appending to
// `saida`. Each maximal ill-formed subsequence becomes one U+FFFD. Answers
// whether any replacement happened.
bool decodificar_utf8(std::string_view bytes, std::string& saida);

// Appends a Unicode scalar value (never a surrogate) as UTF-8.
inline void acrescentar_utf8(std::string& saida, char32_t ponto) {
  if (ponto < 0x80) {
    saida.push_back(static_cast<char>(ponto));
  } else if (ponto < 0x800) {
    const char b[2] = {static_cast<char>(0xC0 | (ponto >> 6)), static_cast<char>(0x80 | (ponto & 0x3F))};
    saida.append(b, 2);
  } else if (ponto < 0x10000) {
    const char b[3] = {static_cast<char>(0xE0 | (ponto >> 12)), static_cast<char>(0x80 | ((ponto >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (ponto & 0x3F))};
    saida.append(b, 3);
  } else {
    const char b[4] = {static_cast<char>(0xF0 | (ponto >> 18)), static_cast<char>(0x80 | ((ponto >> 12) & 0x3F)),
                       static_cast<char>(0x80 | ((ponto >> 6) & 0x3F)), static_cast<char>(0x80 | (ponto & 0x3F))};
    saida.append(b, 4);
  }
}

inline constexpr std::string_view SUBSTITUTO_UTF8 = "\xEF\xBF\xBD";  // U+FFFD

// Reads a UTF-8 text one scalar value at a time, the way the standard's
// decoder would: an ill-formed subsequence yields one U+FFFD. The encoders
// take their input through it.
class LeitorUtf8 {
 public:
  explicit LeitorUtf8(std::string_view texto) : p_(texto.data()), fim_(texto.data() + texto.size()) {}
  bool acabou() const { return p_ == fim_; }
  // Where the next scalar value starts.
  const char* posicao() const { return p_; }
  // Skips bytes already handled elsewhere (an ASCII run copied in bulk).
  void avancar(std::size_t n) { p_ += n; }
  std::size_t restante() const { return static_cast<std::size_t>(fim_ - p_); }
  // The next scalar value; call only when !acabou().
  char32_t proximo();

 private:
  const char* p_;
  const char* fim_;
};

// The length of the run of ASCII bytes that starts `texto`.
std::size_t prefixo_ascii(std::string_view texto);

// Appends the run of ASCII bytes that starts at offset `i` and answers where
// it ends. The legacy decoders pass ASCII through unchanged between their
// multi-byte sequences.
inline std::size_t copiar_ascii(std::string_view bytes, std::size_t i, std::string& saida) {
  const std::size_t n = prefixo_ascii(bytes.substr(i));
  saida.append(bytes.data() + i, n);
  return i + n;
}

}  // namespace codificacao
