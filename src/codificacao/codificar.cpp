/*
 * Encodes UTF-8 text into the bytes of a chosen encoding, or answers an error value instead. The
 * overload taking a name resolves the label and passes on to the one taking the enum. That one
 * refuses what cannot be encoded, writes UTF-8 and UTF-16 itself, and leaves the rest to
 * codificar_legado.
 */
#include "codificacao/codificar.hpp"

#include <limits>
#include <optional>

#include "codificacao/cjk.hpp"
#include "codificacao/rotulos.hpp"
#include "codificacao/um_byte.hpp"
#include "codificacao/utf16.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

namespace {

// A bound on the bytes any encoder writes per byte of UTF-8 input: at most
// 8 for 3 in ISO-2022-JP ("¥a" switches modes twice), 4 for 2 in gb18030, 2
// for 1 in UTF-16.
constexpr std::size_t PIOR_CASO_POR_BYTE = 3;
constexpr std::size_t FOLGA = 8;

// Names the encoding canonically, whatever label the caller used.
ErroDeCodificacao erro(ErroDeCodificacao::Tipo tipo, Codificacao codificacao, std::string caractere = {}) {
  return {tipo, std::move(caractere), std::string(nome_canonico(codificacao))};
}

// The default branch also takes x_user_defined. UTF-8, UTF-16 and replacement do not get here,
// because codificar returns for them first.
std::optional<char32_t> codificar_legado(std::string_view texto, Codificacao codificacao, std::string& saida) {
  switch (codificacao) {
    case Codificacao::gbk:
      return codificar_gb18030(texto, true, saida);
    case Codificacao::gb18030:
      return codificar_gb18030(texto, false, saida);
    case Codificacao::big5:
      return codificar_big5(texto, saida);
    case Codificacao::euc_jp:
      return codificar_euc_jp(texto, saida);
    case Codificacao::iso_2022_jp:
      return codificar_iso_2022_jp(texto, saida);
    case Codificacao::shift_jis:
      return codificar_shift_jis(texto, saida);
    case Codificacao::euc_kr:
      return codificar_euc_kr(texto, saida);
    default:
      return codificar_um_byte(texto, codificacao, saida);
  }
}

}  // namespace

Codificado codificar(std::string_view texto_utf8, Codificacao codificacao, bool com_bom) {
  if (codificacao == Codificacao::replacement) return erro(ErroDeCodificacao::Tipo::nao_suportada, codificacao);
  // Written as a division so the test itself cannot overflow. Past it, size * 3 + 8 fits in
  // size_t, and so do the smaller sums given to reserve below. With a 32-bit size_t the limit is
  // 1431655762 bytes.
  if (texto_utf8.size() > (std::numeric_limits<std::size_t>::max() - FOLGA) / PIOR_CASO_POR_BYTE) {
    return erro(ErroDeCodificacao::Tipo::muito_grande, codificacao);
  }
  std::string saida;
  switch (codificacao) {
    case Codificacao::utf_8:
      saida.reserve(texto_utf8.size() + 3);
      if (com_bom) saida.append("\xEF\xBB\xBF");
      saida.append(texto_utf8);
      return saida;
    case Codificacao::utf_16le:
    case Codificacao::utf_16be: {
      const bool be = codificacao == Codificacao::utf_16be;
      saida.reserve(texto_utf8.size() * 2 + 2);
      if (com_bom) saida.append(be ? "\xFE\xFF" : "\xFF\xFE");
      codificar_utf16(texto_utf8, be, saida);
      return saida;
    }
    default:
      break;
  }
  // A value here is the first character without bytes. What saida already holds is then dropped,
  // and the character goes into the error as UTF-8.
  if (const auto falta = codificar_legado(texto_utf8, codificacao, saida)) {
    std::string caractere;
    acrescentar_utf8(caractere, *falta);
    return erro(ErroDeCodificacao::Tipo::caractere_sem_mapa, codificacao, std::move(caractere));
  }
  return saida;
}

Codificado codificar(std::string_view texto_utf8, std::string_view nome_da_codificacao, bool com_bom) {
  const auto codificacao = procurar_rotulo(nome_da_codificacao);
  if (!codificacao) {
    // There is no canonical name to give, so the caller's own text is returned.
    return ErroDeCodificacao{ErroDeCodificacao::Tipo::desconhecida, {}, std::string(nome_da_codificacao)};
  }
  return codificar(texto_utf8, *codificacao, com_bom);
}

}  // namespace codificacao

