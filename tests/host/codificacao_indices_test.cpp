// The generated tables: that they expand at all, hold the number of entries
// the standard's index files have, and carry the revisions applied on top of
// the package data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codificacao/indices.hpp"

namespace {

using namespace codificacao;
using namespace codificacao::indices;

// Zero marks an empty slot in the tables, so the number of non-zero values is the number of
// entries.
std::size_t preenchidas(std::span<const char32_t> pontos) {
  return static_cast<std::size_t>(std::count_if(pontos.begin(), pontos.end(), [](char32_t c) { return c != 0; }));
}

TEST(Indices, MultiByteIndexesHaveTheirSizesAndEntryCounts) {
  struct Caso {
    const char* nome;
    const Indice& indice;
    std::size_t tamanho, entradas;
  };
  // The sizes are rows times columns: 94 x 94 = 8836 for JIS X 0212, 126 x 190 = 23940 for EUC-KR
  // and GB18030, 126 x 157 = 19782 for Big5. Only GB18030 has no empty slot.
  const Caso casos[] = {
      {"jis0208", jis0208(), 11280, 7724}, {"jis0212", jis0212(), 8836, 6067},
      {"euc-kr", euc_kr(), 23940, 17048},  {"gb18030", gb18030(), 23940, 23940},
      {"big5", big5(), 19782, 18590},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(c.indice.pontos().size(), c.tamanho) << c.nome;
    EXPECT_EQ(preenchidas(c.indice.pontos()), c.entradas) << c.nome;
  }
}

TEST(Indices, SingleByteTablesHaveTheirHoles) {
  struct Caso {
    Codificacao codificacao;
    std::size_t entradas;
  };
  // A table covers bytes 0x80 to 0xFF, hence 128 slots; windows-1253 with 125 entries has three
  // holes.
  const Caso casos[] = {
      {Codificacao::windows_1252, 128}, {Codificacao::windows_1253, 125}, {Codificacao::windows_1255, 118},
      {Codificacao::windows_1257, 126}, {Codificacao::windows_874, 120},  {Codificacao::iso_8859_3, 121},
      {Codificacao::iso_8859_6, 83},    {Codificacao::iso_8859_7, 125},   {Codificacao::iso_8859_8, 92},
      {Codificacao::iso_8859_8_i, 92},  {Codificacao::koi8_u, 128},       {Codificacao::ibm866, 128},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(preenchidas(um_byte(c.codificacao)), c.entradas) << nome_canonico(c.codificacao);
  }
  // Each table is its own: spot values that differ between neighbours.
  EXPECT_EQ(um_byte(Codificacao::windows_1252)[0], U'\u20AC');
  // The index is the byte minus 0x80, so 0x40 stands for byte 0xC0.
  EXPECT_EQ(um_byte(Codificacao::windows_1251)[0x40], U'\u0410');
  EXPECT_EQ(um_byte(Codificacao::koi8_r)[0x2E], U'\u255D');
  EXPECT_EQ(um_byte(Codificacao::koi8_u)[0x2E], U'\u045E');
  EXPECT_EQ(um_byte(Codificacao::x_mac_cyrillic)[0x7F], U'\u20AC');
}

TEST(Indices, Gb18030CarriesThe2022Mappings) {
  // Pointer is (lead - 0x81) * 190 plus the trail offset: 37 * 190 + 152 = 7182 here. Trail bytes
  // above 0x7F subtract 0x41 and lower ones 0x40, because 0x7F is skipped.
  EXPECT_EQ(gb18030().ponto((0xA6 - 0x81) * 190 + 0xD9 - 0x41), U'\uFE10');
  EXPECT_EQ(gb18030().ponto((0xFE - 0x81) * 190 + 0xA0 - 0x41), U'\u9FBB');
  EXPECT_EQ(gb18030().ponto((0xFE - 0x81) * 190 + 0x51 - 0x40), U'\uE816');  // kept as it was
  EXPECT_EQ(ponteiros_gb18030().ponteiro(U'\uE78D'), std::nullopt);
}

TEST(Indices, Gb18030RangesAreMonotonicAndSpanTheBmp) {
  for (std::size_t i = 1; i < FAIXAS_GB18030.size(); ++i) {
    // Strictly rising in both columns, so neither a pointer nor a code point can belong to two
    // ranges.
    EXPECT_LT(FAIXAS_GB18030[i - 1].ponteiro, FAIXAS_GB18030[i].ponteiro);
    EXPECT_LT(FAIXAS_GB18030[i - 1].ponto, FAIXAS_GB18030[i].ponto);
  }
  EXPECT_EQ(ponto_das_faixas_gb18030(0), U'\u0080');
  EXPECT_EQ(ponto_das_faixas_gb18030(39419), U'\uFFFF');
  EXPECT_EQ(ponto_das_faixas_gb18030(39420), std::nullopt);
  // The supplementary planes are linear from 189000: 1237575 - 189000 = 0xFFFFF, which added to
  // U+10000 gives U+10FFFF.
  EXPECT_EQ(ponto_das_faixas_gb18030(189000), U'\U00010000');
  EXPECT_EQ(ponto_das_faixas_gb18030(1237575), U'\U0010FFFF');
  EXPECT_EQ(ponto_das_faixas_gb18030(1237576), std::nullopt);
  // Each of these pointers must have a code point, since the optional is dereferenced unchecked.
  // 7457 is the pointer of U+E7C7, which the standard treats apart from the ranges.
  for (std::uint32_t p : {0u, 36u, 7457u, 39419u, 189000u, 1237575u}) {
    EXPECT_EQ(ponteiro_das_faixas_gb18030(*ponto_das_faixas_gb18030(p)), p) << p;
  }
}

TEST(Indices, KatakanaOfIso2022JpLandInJis0208) {
  EXPECT_EQ(KATAKANA_ISO_2022_JP.front(), u'\u3002');
  EXPECT_EQ(KATAKANA_ISO_2022_JP[0xFF71 - 0xFF61], u'\u30A2');
  EXPECT_EQ(KATAKANA_ISO_2022_JP[0xFF9E - 0xFF61], u'\u309B');
  EXPECT_EQ(KATAKANA_ISO_2022_JP.back(), u'\u309C');
  // The table's values must be found in the JIS X 0208 reverse index to be encodable there. The
  // plus sign promotes the character so that a failure prints a number.
  for (char16_t c : KATAKANA_ISO_2022_JP) EXPECT_TRUE(ponteiros_jis0208().ponteiro(c)) << std::hex << +c;
}

// The number beside each stream is the entry count it must produce. Any fault discards the whole
// result, so no partial table comes out.
TEST(Indices, MalformedStreamsExpandToNothing) {
  EXPECT_TRUE(expandir({"AB", 1}).empty());            // not whole tokens
  EXPECT_TRUE(expandir({"AB!", 1}).empty());           // outside the alphabet
  EXPECT_TRUE(expandir({"AAB", 2}).empty());           // too few entries
  EXPECT_TRUE(expandir({"AABAAC", 1}).empty());        // too many entries
  EXPECT_TRUE(expandir({"wAA", 1}).empty());           // a run with nothing before it
  // "AIA" yields 0x200, then "wAB" counts on from it with two more entries. That is why a run
  // needs an entry before it, while the run of empty slots below does not.
  EXPECT_EQ(expandir({"AIAwAB", 3}), (std::vector<char32_t>{0x200, 0x201, 0x202}));
  EXPECT_EQ(expandir({"4AB", 2}), (std::vector<char32_t>{0, 0}));
}

}  // namespace
