/*
 * Turns arbitrary bytes into valid UTF-8 and builds the shortened and quoted forms on that one
 * conversion.
 */
#include "platform/texto_do_caminho.hpp"

#include "platform/utf8.hpp"

namespace platform {

std::string texto_do_caminho(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string s;
  s.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const SequenciaUtf8 seq = examinar_utf8(p + i, bytes.size() - i);
    if (seq.valida) {
      s.append(bytes, i, seq.comprimento);
    } else {
      s += SUBSTITUICAO;
    }
    // An invalid sequence also has a length of at least 1, so the walk always advances.
    i += seq.comprimento;
  }
  return s;
}

std::string rotulo_cortado(std::string_view bytes) { return texto_cortado(bytes, TETO_DO_ROTULO); }

std::string texto_cortado(std::string_view bytes, std::size_t teto) {
  if (bytes.size() <= teto) return texto_do_caminho(bytes);
  // `bytes[corte]` is the first byte left out, and the cut moves back while that is a continuation
  // byte. With `teto` 4 and a three-byte character at offsets 3 to 5, it moves to 3 and drops the
  // character whole.
  std::size_t corte = teto;
  // A character cut in half would show as U+FFFD before the ellipsis.
  for (int i = 0; i < 3 && corte > 0 && (static_cast<unsigned char>(bytes[corte]) & 0xC0) == 0x80; ++i) --corte;
  return texto_do_caminho(bytes.substr(0, corte)) + "…";
}

std::string caminho_entre_aspas(std::string_view caminho) {
  const std::string texto = texto_do_caminho(caminho);
  std::string s = "\"";
  for (char c : texto) {
    if (c == '\\' || c == '"') s += '\\';
    s += c;
  }
  s += '"';
  return s;
}

}  // namespace platform
