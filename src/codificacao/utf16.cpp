#include "codificacao/utf16.hpp"

#include <cstddef>
#include <cstdint>

#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

namespace {

// Writes without bounds checks into a buffer sized for the worst case.
inline char* escrever_utf8(char* o, char32_t c) {
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | (c >> 6));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (c >> 12));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (c >> 18));
    *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

}  // namespace

bool decodificar_utf16(std::string_view bytes, bool big_endian, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  auto unidade = [&](std::size_t i) -> char32_t {
    return big_endian ? (char32_t(p[i]) << 8) | p[i + 1] : (char32_t(p[i + 1]) << 8) | p[i];
  };
  // Two input bytes give at most three output bytes; a pair of four gives four.
  const std::size_t inicio = saida.size();
  saida.resize(inicio + n / 2 * 3 + 3);
  char* o = saida.data() + inicio;
  bool perda = false;
  auto substituir = [&] {
    o = escrever_utf8(o, 0xFFFD);
    perda = true;
  };
  std::size_t i = 0;
  while (i + 1 < n) {
    const char32_t u = unidade(i);
    i += 2;
    if (u < 0xD800 || u > 0xDFFF) {
      o = escrever_utf8(o, u);
    } else if (u >= 0xDC00) {
      substituir();
    } else if (i + 1 < n) {
      const char32_t seguinte = unidade(i);
      if (seguinte >= 0xDC00 && seguinte <= 0xDFFF) {
        o = escrever_utf8(o, 0x10000 + ((u - 0xD800) << 10) + (seguinte - 0xDC00));
        i += 2;
      } else {
        substituir();  // the next unit is read on its own in the next round
      }
    } else {
      // The input ends after the lead surrogate, or with one odd byte after
      // it: the decoder reports a single error at the end.
      substituir();
      i = n;
    }
  }
  if (i < n) substituir();  // a final odd byte
  saida.resize(static_cast<std::size_t>(o - saida.data()));
  return perda;
}

void codificar_utf16(std::string_view texto_utf8, bool big_endian, std::string& saida) {
  auto unidade = [&](char32_t u) {
    const char alto = static_cast<char>(u >> 8), baixo = static_cast<char>(u & 0xFF);
    if (big_endian) {
      saida.push_back(alto);
      saida.push_back(baixo);
    } else {
      saida.push_back(baixo);
      saida.push_back(alto);
    }
  };
  LeitorUtf8 leitor(texto_utf8);
  while (!leitor.acabou()) {
    const char32_t c = leitor.proximo();
    if (c < 0x10000) {
      unidade(c);
    } else {
      unidade(0xD800 + ((c - 0x10000) >> 10));
      unidade(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
}

}  // namespace codificacao
