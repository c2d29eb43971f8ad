/*
 * Keeps one table that ties each encoding to its canonical name, and answers queries from it. The
 * table's rows follow the enum's order, which a compile-time check enforces, so a name is found by
 * plain indexing. The list of all encodings is derived from the same rows.
 */
#include "codificacao/codificacoes.hpp"

#include <array>

namespace codificacao {

namespace {

struct Entrada {
  Codificacao codificacao;
  std::string_view nome;
};

// A new encoding needs its row at the enum's position and a larger size here.
constexpr std::array<Entrada, 40> ENTRADAS{{
    {Codificacao::utf_8, "UTF-8"},
    {Codificacao::ibm866, "IBM866"},
    {Codificacao::iso_8859_2, "ISO-8859-2"},
    {Codificacao::iso_8859_3, "ISO-8859-3"},
    {Codificacao::iso_8859_4, "ISO-8859-4"},
    {Codificacao::iso_8859_5, "ISO-8859-5"},
    {Codificacao::iso_8859_6, "ISO-8859-6"},
    {Codificacao::iso_8859_7, "ISO-8859-7"},
    {Codificacao::iso_8859_8, "ISO-8859-8"},
    {Codificacao::iso_8859_8_i, "ISO-8859-8-I"},
    {Codificacao::iso_8859_10, "ISO-8859-10"},
    {Codificacao::iso_8859_13, "ISO-8859-13"},
    {Codificacao::iso_8859_14, "ISO-8859-14"},
    {Codificacao::iso_8859_15, "ISO-8859-15"},
    {Codificacao::iso_8859_16, "ISO-8859-16"},
    {Codificacao::koi8_r, "KOI8-R"},
    {Codificacao::koi8_u, "KOI8-U"},
    {Codificacao::macintosh, "macintosh"},
    {Codificacao::windows_874, "windows-874"},
    {Codificacao::windows_1250, "windows-1250"},
    {Codificacao::windows_1251, "windows-1251"},
    {Codificacao::windows_1252, "windows-1252"},
    {Codificacao::windows_1253, "windows-1253"},
    {Codificacao::windows_1254, "windows-1254"},
    {Codificacao::windows_1255, "windows-1255"},
    {Codificacao::windows_1256, "windows-1256"},
    {Codificacao::windows_1257, "windows-1257"},
    {Codificacao::windows_1258, "windows-1258"},
    {Codificacao::x_mac_cyrillic, "x-mac-cyrillic"},
    {Codificacao::gbk, "GBK"},
    {Codificacao::gb18030, "gb18030"},
    {Codificacao::big5, "Big5"},
    {Codificacao::euc_jp, "EUC-JP"},
    {Codificacao::iso_2022_jp, "ISO-2022-JP"},
    {Codificacao::shift_jis, "Shift_JIS"},
    {Codificacao::euc_kr, "EUC-KR"},
    {Codificacao::replacement, "replacement"},
    {Codificacao::utf_16be, "UTF-16BE"},
    {Codificacao::utf_16le, "UTF-16LE"},
    {Codificacao::x_user_defined, "x-user-defined"},
}};

// Compares each row's enum value with its index. A row left out of the initializer would be
// zero-filled, read as utf_8 and fail the check too.
constexpr bool na_ordem_do_enum() {
  for (std::size_t i = 0; i < ENTRADAS.size(); ++i) {
    if (static_cast<std::size_t>(ENTRADAS[i].codificacao) != i) return false;
  }
  return true;
}
static_assert(na_ordem_do_enum());

// Built at compile time from the table, so its order cannot drift from the enum's.
constexpr std::array<Codificacao, ENTRADAS.size()> TODAS = [] {
  std::array<Codificacao, ENTRADAS.size()> t{};
  for (std::size_t i = 0; i < ENTRADAS.size(); ++i) t[i] = ENTRADAS[i].codificacao;
  return t;
}();

}  // namespace

// The span points at static storage and stays valid for the whole run.
std::span<const Codificacao> todas_as_codificacoes() { return TODAS; }

std::string_view nome_canonico(Codificacao codificacao) {
  return ENTRADAS[static_cast<std::size_t>(codificacao)].nome;
}

// Relies on the single-byte encodings standing together in the enum; inserting another kind
// between ibm866 and x_mac_cyrillic would make this answer wrong. x_user_defined lies outside the
// range and gives false.
bool de_um_byte(Codificacao codificacao) {
  return codificacao >= Codificacao::ibm866 && codificacao <= Codificacao::x_mac_cyrillic;
}

}  // namespace codificacao
