/*
 * Turns bytes into UTF-8 text, with the encoding either given or found. decodificar_bytes first
 * asks identificar_bytes for the encoding and the mark's length, then either keeps its buffer as
 * the text or decodes what follows the mark. decodificar skips that search and treats a mark as
 * ordinary input. Both decoding routes meet in decodificar_em, which appends the text and answers
 * whether something was lost.
 */
#include "codificacao/decodificar.hpp"

#include "codificacao/cjk.hpp"
#include "codificacao/deteccao.hpp"
#include "codificacao/um_byte.hpp"
#include "codificacao/utf16.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

namespace {

bool decodificar_em(std::string_view bytes, Codificacao codificacao, std::string& saida) {
  switch (codificacao) {
    case Codificacao::utf_8:
      saida.reserve(saida.size() + bytes.size());
      return decodificar_utf8(bytes, saida);
    case Codificacao::utf_16le:
      return decodificar_utf16(bytes, false, saida);
    case Codificacao::utf_16be:
      return decodificar_utf16(bytes, true, saida);
    case Codificacao::gbk:
    case Codificacao::gb18030:
      return decodificar_gb18030(bytes, saida);
    case Codificacao::big5:
      return decodificar_big5(bytes, saida);
    case Codificacao::euc_jp:
      return decodificar_euc_jp(bytes, saida);
    case Codificacao::iso_2022_jp:
      return decodificar_iso_2022_jp(bytes, saida);
    case Codificacao::shift_jis:
      return decodificar_shift_jis(bytes, saida);
    case Codificacao::euc_kr:
      return decodificar_euc_kr(bytes, saida);
    // Any non-empty input counts as one loss, however long it is; empty input gives empty text and
    // no loss.
    case Codificacao::replacement:
      if (bytes.empty()) return false;
      saida.append(SUBSTITUTO_UTF8);
      return true;
    default:
      return decodificar_um_byte(bytes, codificacao, saida);
  }
}

TextoDecodificado com_codificacao(std::string_view bytes, Codificacao codificacao, bool bom) {
  TextoDecodificado r;
  r.perda = decodificar_em(bytes, codificacao, r.texto);
  r.codificacao = nome_canonico(codificacao);
  r.bom = bom;
  return r;
}

// substr shortens to what is there, so input shorter than the mark simply compares unequal.
bool comeca_com(std::string_view bytes, std::string_view marca) { return bytes.substr(0, marca.size()) == marca; }

}  // namespace

Decodificado decodificar(std::string_view bytes, Codificacao codificacao) {
  Decodificado r;
  r.perda = decodificar_em(bytes, codificacao, r.texto);
  return r;
}

Origem identificar_bytes(std::string_view bytes) {
  // The mark settles the encoding even when ill-formed bytes follow; the flag is then false, which
  // sends them through the decoder to be replaced.
  if (comeca_com(bytes, "\xEF\xBB\xBF")) return {Codificacao::utf_8, 3, utf8_valido(bytes.substr(3))};
  if (comeca_com(bytes, "\xFF\xFE")) return {Codificacao::utf_16le, 2, false};
  if (comeca_com(bytes, "\xFE\xFF")) return {Codificacao::utf_16be, 2, false};
  // Reaching the end means all of it is valid, as with an empty buffer (0 == 0). Otherwise the
  // offset is passed on to the guess.
  const std::size_t erro = fim_do_utf8_valido(bytes);
  if (erro == bytes.size()) return {Codificacao::utf_8, 0, true};
  return {adivinhar_codificacao(bytes, erro), 0, false};
}

TextoDecodificado decodificar_bytes(std::string bytes) {
  const Origem origem = identificar_bytes(bytes);
  if (!origem.texto_sao_os_bytes) {
    return com_codificacao(std::string_view(bytes).substr(origem.marca), origem.codificacao, origem.marca > 0);
  }
  bytes.erase(0, origem.marca);  // the buffer stays the text
  // perda keeps its default of false, because identificar_bytes has already found these bytes to
  // be valid UTF-8.
  TextoDecodificado r;
  r.texto = std::move(bytes);
  r.codificacao = nome_canonico(Codificacao::utf_8);
  r.bom = origem.marca > 0;
  return r;
}

}  // namespace codificacao
