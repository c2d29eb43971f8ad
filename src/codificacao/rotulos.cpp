/*
 * Turns a textual encoding label into a `Codificacao` value by binary search over a table fixed at
 * compile time. The table is typed in groups by encoding, which is easy to read, and a lambda
 * sorts it by text during constant evaluation, so nothing is built or locked at run time. The
 * lookup trims and lower-cases its argument into the form the rows are written in, then searches
 * with the same ordering the sort used; if the two orderings drift apart, labels that are present
 * stop being found.
 */
#include "codificacao/rotulos.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace codificacao {

namespace {

// One row of the table. Several rows may share an encoding, but a text must appear only once: the
// sort is not stable, so which of two equal texts the search met first would be unspecified.
struct Rotulo {
  // Views a string literal, so the row owns nothing and the text lives as long as the program. It
  // must be lower case without surrounding white space, since a query is brought to that form and
  // a row with a capital could never match.
  std::string_view texto;
  Codificacao codificacao;
};

using C = Codificacao;

// Lower case, ordered by text for the binary search.
constexpr auto ROTULOS = [] {
  // The size must equal the number of rows. One row too many fails to compile, but one too few
  // compiles: the spare element has an empty text, sorts to the front and makes an empty label
  // match. Adding a label therefore means raising this number too.
  std::array<Rotulo, 228> r{{
      {"unicode-1-1-utf-8", C::utf_8}, {"unicode11utf8", C::utf_8}, {"unicode20utf8", C::utf_8},
      {"utf-8", C::utf_8}, {"utf8", C::utf_8}, {"x-unicode20utf8", C::utf_8},

      {"866", C::ibm866}, {"cp866", C::ibm866}, {"csibm866", C::ibm866}, {"ibm866", C::ibm866},

      {"csisolatin2", C::iso_8859_2}, {"iso-8859-2", C::iso_8859_2}, {"iso-ir-101", C::iso_8859_2},
      {"iso8859-2", C::iso_8859_2}, {"iso88592", C::iso_8859_2}, {"iso_8859-2", C::iso_8859_2},
      {"iso_8859-2:1987", C::iso_8859_2}, {"l2", C::iso_8859_2}, {"latin2", C::iso_8859_2},

      {"csisolatin3", C::iso_8859_3}, {"iso-8859-3", C::iso_8859_3}, {"iso-ir-109", C::iso_8859_3},
      {"iso8859-3", C::iso_8859_3}, {"iso88593", C::iso_8859_3}, {"iso_8859-3", C::iso_8859_3},
      {"iso_8859-3:1988", C::iso_8859_3}, {"l3", C::iso_8859_3}, {"latin3", C::iso_8859_3},

      {"csisolatin4", C::iso_8859_4}, {"iso-8859-4", C::iso_8859_4}, {"iso-ir-110", C::iso_8859_4},
      {"iso8859-4", C::iso_8859_4}, {"iso88594", C::iso_8859_4}, {"iso_8859-4", C::iso_8859_4},
      {"iso_8859-4:1988", C::iso_8859_4}, {"l4", C::iso_8859_4}, {"latin4", C::iso_8859_4},

      {"csisolatincyrillic", C::iso_8859_5}, {"cyrillic", C::iso_8859_5}, {"iso-8859-5", C::iso_8859_5},
      {"iso-ir-144", C::iso_8859_5}, {"iso8859-5", C::iso_8859_5}, {"iso88595", C::iso_8859_5},
      {"iso_8859-5", C::iso_8859_5}, {"iso_8859-5:1988", C::iso_8859_5},

      {"arabic", C::iso_8859_6}, {"asmo-708", C::iso_8859_6}, {"csiso88596e", C::iso_8859_6},
      {"csiso88596i", C::iso_8859_6}, {"csisolatinarabic", C::iso_8859_6}, {"ecma-114", C::iso_8859_6},
      {"iso-8859-6", C::iso_8859_6}, {"iso-8859-6-e", C::iso_8859_6}, {"iso-8859-6-i", C::iso_8859_6},
      {"iso-ir-127", C::iso_8859_6}, {"iso8859-6", C::iso_8859_6}, {"iso88596", C::iso_8859_6},
      {"iso_8859-6", C::iso_8859_6}, {"iso_8859-6:1987", C::iso_8859_6},

      {"csisolatingreek", C::iso_8859_7}, {"ecma-118", C::iso_8859_7}, {"elot_928", C::iso_8859_7},
      {"greek", C::iso_8859_7}, {"greek8", C::iso_8859_7}, {"iso-8859-7", C::iso_8859_7},
      {"iso-ir-126", C::iso_8859_7}, {"iso8859-7", C::iso_8859_7}, {"iso88597", C::iso_8859_7},
      {"iso_8859-7", C::iso_8859_7}, {"iso_8859-7:1987", C::iso_8859_7}, {"sun_eu_greek", C::iso_8859_7},

      {"csiso88598e", C::iso_8859_8}, {"csisolatinhebrew", C::iso_8859_8}, {"hebrew", C::iso_8859_8},
      {"iso-8859-8", C::iso_8859_8}, {"iso-8859-8-e", C::iso_8859_8}, {"iso-ir-138", C::iso_8859_8},
      {"iso8859-8", C::iso_8859_8}, {"iso88598", C::iso_8859_8}, {"iso_8859-8", C::iso_8859_8},
      {"iso_8859-8:1988", C::iso_8859_8}, {"visual", C::iso_8859_8},

      {"csiso88598i", C::iso_8859_8_i}, {"iso-8859-8-i", C::iso_8859_8_i}, {"logical", C::iso_8859_8_i},

      {"csisolatin6", C::iso_8859_10}, {"iso-8859-10", C::iso_8859_10}, {"iso-ir-157", C::iso_8859_10},
      {"iso8859-10", C::iso_8859_10}, {"iso885910", C::iso_8859_10}, {"l6", C::iso_8859_10},
      {"latin6", C::iso_8859_10},

      {"iso-8859-13", C::iso_8859_13}, {"iso8859-13", C::iso_8859_13}, {"iso885913", C::iso_8859_13},

      {"iso-8859-14", C::iso_8859_14}, {"iso8859-14", C::iso_8859_14}, {"iso885914", C::iso_8859_14},

      {"csisolatin9", C::iso_8859_15}, {"iso-8859-15", C::iso_8859_15}, {"iso8859-15", C::iso_8859_15},
      {"iso885915", C::iso_8859_15}, {"iso_8859-15", C::iso_8859_15}, {"l9", C::iso_8859_15},

      {"iso-8859-16", C::iso_8859_16},

      {"cskoi8r", C::koi8_r}, {"koi", C::koi8_r}, {"koi8", C::koi8_r}, {"koi8-r", C::koi8_r},
      {"koi8_r", C::koi8_r},

      {"koi8-ru", C::koi8_u}, {"koi8-u", C::koi8_u},

      {"csmacintosh", C::macintosh}, {"mac", C::macintosh}, {"macintosh", C::macintosh},
      {"x-mac-roman", C::macintosh},

      {"dos-874", C::windows_874}, {"iso-8859-11", C::windows_874}, {"iso8859-11", C::windows_874},
      {"iso885911", C::windows_874}, {"tis-620", C::windows_874}, {"windows-874", C::windows_874},

      {"cp1250", C::windows_1250}, {"windows-1250", C::windows_1250}, {"x-cp1250", C::windows_1250},
      {"cp1251", C::windows_1251}, {"windows-1251", C::windows_1251}, {"x-cp1251", C::windows_1251},

      {"ansi_x3.4-1968", C::windows_1252}, {"ascii", C::windows_1252}, {"cp1252", C::windows_1252},
      {"cp819", C::windows_1252}, {"csisolatin1", C::windows_1252}, {"ibm819", C::windows_1252},
      {"iso-8859-1", C::windows_1252}, {"iso-ir-100", C::windows_1252}, {"iso8859-1", C::windows_1252},
      {"iso88591", C::windows_1252}, {"iso_8859-1", C::windows_1252}, {"iso_8859-1:1987", C::windows_1252},
      {"l1", C::windows_1252}, {"latin1", C::windows_1252}, {"us-ascii", C::windows_1252},
      {"windows-1252", C::windows_1252}, {"x-cp1252", C::windows_1252},

      {"cp1253", C::windows_1253}, {"windows-1253", C::windows_1253}, {"x-cp1253", C::windows_1253},

      {"cp1254", C::windows_1254}, {"csisolatin5", C::windows_1254}, {"iso-8859-9", C::windows_1254},
      {"iso-ir-148", C::windows_1254}, {"iso8859-9", C::windows_1254}, {"iso88599", C::windows_1254},
      {"iso_8859-9", C::windows_1254}, {"iso_8859-9:1989", C::windows_1254}, {"l5", C::windows_1254},
      {"latin5", C::windows_1254}, {"windows-1254", C::windows_1254}, {"x-cp1254", C::windows_1254},

      {"cp1255", C::windows_1255}, {"windows-1255", C::windows_1255}, {"x-cp1255", C::windows_1255},
      {"cp1256", C::windows_1256}, {"windows-1256", C::windows_1256}, {"x-cp1256", C::windows_1256},
      {"cp1257", C::windows_1257}, {"windows-1257", C::windows_1257}, {"x-cp1257", C::windows_1257},
      {"cp1258", C::windows_1258}, {"windows-1258", C::windows_1258}, {"x-cp1258", C::windows_1258},

      {"x-mac-cyrillic", C::x_mac_cyrillic}, {"x-mac-ukrainian", C::x_mac_cyrillic},

      {"chinese", C::gbk}, {"csgb2312", C::gbk}, {"csiso58gb231280", C::gbk}, {"gb2312", C::gbk},
      {"gb_2312", C::gbk}, {"gb_2312-80", C::gbk}, {"gbk", C::gbk}, {"iso-ir-58", C::gbk}, {"x-gbk", C::gbk},

      {"gb18030", C::gb18030},

      {"big5", C::big5}, {"big5-hkscs", C::big5}, {"cn-big5", C::big5}, {"csbig5", C::big5},
      {"x-x-big5", C::big5},

      {"cseucpkdfmtjapanese", C::euc_jp}, {"euc-jp", C::euc_jp}, {"x-euc-jp", C::euc_jp},

      {"csiso2022jp", C::iso_2022_jp}, {"iso-2022-jp", C::iso_2022_jp},

      {"csshiftjis", C::shift_jis}, {"ms932", C::shift_jis}, {"ms_kanji", C::shift_jis},
      {"shift-jis", C::shift_jis}, {"shift_jis", C::shift_jis}, {"sjis", C::shift_jis},
      {"windows-31j", C::shift_jis}, {"x-sjis", C::shift_jis},

      {"cseuckr", C::euc_kr}, {"csksc56011987", C::euc_kr}, {"euc-kr", C::euc_kr}, {"iso-ir-149", C::euc_kr},
      {"korean", C::euc_kr}, {"ks_c_5601-1987", C::euc_kr}, {"ks_c_5601-1989", C::euc_kr},
      {"ksc5601", C::euc_kr}, {"ksc_5601", C::euc_kr}, {"windows-949", C::euc_kr},

      {"csiso2022kr", C::replacement}, {"hz-gb-2312", C::replacement}, {"iso-2022-cn", C::replacement},
      {"iso-2022-cn-ext", C::replacement}, {"iso-2022-kr", C::replacement}, {"replacement", C::replacement},

      {"unicodefffe", C::utf_16be}, {"utf-16be", C::utf_16be},

      {"csunicode", C::utf_16le}, {"iso-10646-ucs-2", C::utf_16le}, {"ucs-2", C::utf_16le},
      {"unicode", C::utf_16le}, {"unicodefeff", C::utf_16le}, {"utf-16", C::utf_16le},
      {"utf-16le", C::utf_16le},

      {"x-user-defined", C::x_user_defined},
  }};
  // Orders by byte value, not alphabetically: '-' comes before digits, digits before '_', and '_'
  // before letters, giving "iso-8859-1", "iso8859-1", "iso_8859-1". Sorting here lets new rows be
  // added to their encoding's group in whatever order.
  std::sort(r.begin(), r.end(), [](const Rotulo& a, const Rotulo& b) { return a.texto < b.texto; });
  return r;
}();

// Vertical tab is left out, which is why `isspace` would not do here; it also depends on the
// locale.
constexpr bool branco(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

// Narrows the view from both ends, copies what is left in lower case and searches for it: "
// Latin1\n" becomes "latin1" and answers windows_1252. White space inside the label stays, so "utf
// 8" finds nothing. An empty or blank label ends both loops with an empty view, and no row has an
// empty text, so the answer is `nullopt`.
std::optional<Codificacao> procurar_rotulo(std::string_view rotulo) {
  while (!rotulo.empty() && branco(rotulo.front())) rotulo.remove_prefix(1);
  while (!rotulo.empty() && branco(rotulo.back())) rotulo.remove_suffix(1);
  // The view cannot be written through, so lower-casing needs a copy; taking it after the trim
  // keeps it to the bytes that are compared.
  std::string minusculo(rotulo);
  for (char& c : minusculo) {
    // Only A to Z change, whatever the locale: 'U' (0x55) becomes 0x55 - 0x41 + 0x61 = 0x75, 'u'.
    // Bytes from 0x80 up pass untouched and then match nothing, as the rows are all ASCII.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Finds the first row whose text is not less than the label, in about eight comparisons for 228
  // rows. That row is only a candidate.
  auto it = std::lower_bound(ROTULOS.begin(), ROTULOS.end(), minusculo,
                             [](const Rotulo& r, const std::string& t) { return r.texto < t; });
  // The end test must come first, since the end iterator cannot be read: "zzz" sorts after the
  // last row. "utf-9" instead lands on "utf8", and the text comparison rejects it. An unknown
  // label is thus `nullopt`, distinct from a known one that answers `replacement`.
  if (it == ROTULOS.end() || it->texto != minusculo) return std::nullopt;
  return it->codificacao;
}

}  // namespace codificacao
