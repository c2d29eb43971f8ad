/*
 * Checks the lookup from a label, as found in a document or header, to an encoding. Canonical
 * names must find their own encoding, while many aliases share one and text that is no label gives
 * nullopt.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "codificacao/codificacoes.hpp"
#include "codificacao/rotulos.hpp"

namespace {

using namespace codificacao;

TEST(Rotulos, EveryCanonicalNameFindsItsEncoding) {
  // Runs over the full list, so an encoding added without its own name as a label fails here.
  for (const Codificacao c : todas_as_codificacoes()) {
    EXPECT_EQ(procurar_rotulo(nome_canonico(c)), c) << nome_canonico(c);
  }
}

TEST(Rotulos, LabelsOfTheStandard) {
  struct Caso {
    std::string rotulo;
    std::optional<Codificacao> codificacao;
  };
  // White space is trimmed at the ends only, so "utf -8" stays unknown. Several labels name an
  // older or smaller set but select a wider one: "ISO-8859-1" gives windows-1252 and "gb2312"
  // gives GBK. The labels that lead to replacement are known ones and must not come back as
  // nullopt.
  const std::vector<Caso> casos = {
      {"utf8", Codificacao::utf_8},
      {"UTF8", Codificacao::utf_8},
      {"unicode-1-1-utf-8", Codificacao::utf_8},
      {" \t\n\f\rutf-8 \r\n", Codificacao::utf_8},
      {"latin1", Codificacao::windows_1252},
      {"ISO-8859-1", Codificacao::windows_1252},
      {"us-ascii", Codificacao::windows_1252},
      {"iso-8859-9", Codificacao::windows_1254},
      {"tis-620", Codificacao::windows_874},
      {"iso-8859-11", Codificacao::windows_874},
      {"koi8", Codificacao::koi8_r},
      {"koi8-ru", Codificacao::koi8_u},
      {"x-mac-ukrainian", Codificacao::x_mac_cyrillic},
      {"logical", Codificacao::iso_8859_8_i},
      {"visual", Codificacao::iso_8859_8},
      {"gb2312", Codificacao::gbk},
      {"GB18030", Codificacao::gb18030},
      {"big5-hkscs", Codificacao::big5},
      {"ms932", Codificacao::shift_jis},
      {"windows-31j", Codificacao::shift_jis},
      {"windows-949", Codificacao::euc_kr},
      {"utf-16", Codificacao::utf_16le},
      {"ucs-2", Codificacao::utf_16le},
      {"unicodefffe", Codificacao::utf_16be},
      {"iso-2022-kr", Codificacao::replacement},
      {"hz-gb-2312", Codificacao::replacement},
      {"iso-2022-cn-ext", Codificacao::replacement},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"utf-9", std::nullopt},
      {"utf -8", std::nullopt},
      {"utf-8\v", std::nullopt},               // vertical tab is no ASCII white space here
      {"\xC2\xA0utf-8", std::nullopt},         // nor is a no-break space
      {"UTF-32", std::nullopt},
      {"iso-8859-12", std::nullopt},
      {"x-user-defined", Codificacao::x_user_defined},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(procurar_rotulo(c.rotulo), c.codificacao) << "'" << c.rotulo << "'";
  }
}

TEST(Rotulos, CaseFoldingIsAsciiOnly) {
  // U+0130 (İ) must not fold to "i": "İso-8859-2" is no label.
  EXPECT_EQ(procurar_rotulo("\xC4\xB0so-8859-2"), std::nullopt);
  // The same label with a plain "I" is found, so the miss above is due to the two bytes of U+0130
  // and not to the rest of the label.
  EXPECT_EQ(procurar_rotulo("ISO-8859-2"), Codificacao::iso_8859_2);
}

}  // namespace
