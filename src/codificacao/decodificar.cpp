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

bool comeca_com(std::string_view bytes, std::string_view marca) { return bytes.substr(0, marca.size()) == marca; }

}  // namespace

Decodificado decodificar(std::string_view bytes, Codificacao codificacao) {
  Decodificado r;
  r.perda = decodificar_em(bytes, codificacao, r.texto);
  return r;
}

TextoDecodificado decodificar_bytes(std::string bytes) {
  const std::string_view v = bytes;
  if (comeca_com(v, "\xEF\xBB\xBF")) {
    if (!utf8_valido(v.substr(3))) return com_codificacao(v.substr(3), Codificacao::utf_8, true);
    bytes.erase(0, 3);  // the buffer stays the text here too
    TextoDecodificado r;
    r.texto = std::move(bytes);
    r.codificacao = nome_canonico(Codificacao::utf_8);
    r.bom = true;
    return r;
  }
  if (comeca_com(v, "\xFF\xFE")) return com_codificacao(v.substr(2), Codificacao::utf_16le, true);
  if (comeca_com(v, "\xFE\xFF")) return com_codificacao(v.substr(2), Codificacao::utf_16be, true);
  const std::size_t erro = fim_do_utf8_valido(v);
  if (erro == v.size()) {
    TextoDecodificado r;
    r.texto = std::move(bytes);
    r.codificacao = nome_canonico(Codificacao::utf_8);
    return r;
  }
  return com_codificacao(v, adivinhar_codificacao(v, erro), false);
}

}  // namespace codificacao
