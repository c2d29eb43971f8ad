/*
 * Exercises charset guessing from both ends: the fixed candidate list and the mapping of detector
 * names onto it, then the sampling that picks which bytes of a large buffer the detector reads.
 * The sampling tests pass a buffer, the offset of its first UTF-8 error and a storage string,
 * which stays in scope for as long as the returned view is read. The last test makes the full trip
 * from raw bytes to an encoding. Test text is built in Shift_JIS with codificar or written as byte
 * escapes, so the inputs do not depend on any data file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codificacao/codificar.hpp"
#include "codificacao/deteccao.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace {

using namespace codificacao;

bool candidata(Codificacao c) {
  // The list is held in a local so that begin and end come from the same object, even if the
  // function returns it by value.
  const auto lista = candidatas_do_palpite();
  return std::find(lista.begin(), lista.end(), c) != lista.end();
}

TEST(Deteccao, CandidateListIsTheFixedOne) {
  std::vector<std::string> nomes;
  for (Codificacao c : candidatas_do_palpite()) nomes.emplace_back(nome_canonico(c));
  // Both sides are sorted, so the order of the candidates is free, but a missing, extra or
  // duplicate name still makes the vectors differ.
  std::sort(nomes.begin(), nomes.end());
  std::vector<std::string> esperados = {
      "UTF-8",        "Shift_JIS",    "EUC-JP",       "ISO-2022-JP",  "EUC-KR",       "GBK",
      "Big5",         "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
      "windows-1255", "windows-1256", "windows-1257", "windows-1258", "windows-874",  "ISO-8859-2",
      "ISO-8859-4",   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-13",
      "KOI8-U",       "IBM866"};
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(nomes, esperados);
}

// Every name the detector reports lands on a candidate, and on the expected one.
TEST(Deteccao, DetectorNamesMapOntoCandidates) {
  struct Caso {
    const char* nome;
    Codificacao candidata;
  };
  // Names with no close relative among the candidates, as well as unknown or empty ones, fall back
  // to windows-1252. Others go to a related candidate, such as ISO-8859-10 to ISO-8859-4 or IBM852
  // to ISO-8859-2. A new candidate can change these rows.
  const std::vector<Caso> casos = {
      {"UTF-8", Codificacao::utf_8},
      {"ASCII", Codificacao::windows_1252},
      {"UTF-16", Codificacao::windows_1252},
      {"UTF-32", Codificacao::windows_1252},
      {"SHIFT_JIS", Codificacao::shift_jis},
      {"EUC-JP", Codificacao::euc_jp},
      {"ISO-2022-JP", Codificacao::iso_2022_jp},
      {"EUC-KR", Codificacao::euc_kr},
      {"UHC", Codificacao::euc_kr},
      {"ISO-2022-KR", Codificacao::euc_kr},
      {"GB18030", Codificacao::gbk},
      {"HZ-GB-2312", Codificacao::gbk},
      {"ISO-2022-CN", Codificacao::gbk},
      {"BIG5", Codificacao::big5},
      {"EUC-TW", Codificacao::big5},
      {"WINDOWS-1250", Codificacao::windows_1250},
      {"WINDOWS-1251", Codificacao::windows_1251},
      {"WINDOWS-1252", Codificacao::windows_1252},
      {"WINDOWS-1253", Codificacao::windows_1253},
      {"WINDOWS-1255", Codificacao::windows_1255},
      {"WINDOWS-1256", Codificacao::windows_1256},
      {"WINDOWS-1257", Codificacao::windows_1257},
      {"WINDOWS-1258", Codificacao::windows_1258},
      {"TIS-620", Codificacao::windows_874},
      {"ISO-8859-11", Codificacao::windows_874},
      {"ISO-8859-1", Codificacao::windows_1252},
      {"ISO-8859-2", Codificacao::iso_8859_2},
      {"ISO-8859-3", Codificacao::windows_1252},
      {"ISO-8859-4", Codificacao::iso_8859_4},
      {"ISO-8859-5", Codificacao::iso_8859_5},
      {"ISO-8859-6", Codificacao::iso_8859_6},
      {"ISO-8859-7", Codificacao::iso_8859_7},
      {"ISO-8859-8", Codificacao::iso_8859_8},
      {"ISO-8859-9", Codificacao::windows_1254},
      {"ISO-8859-10", Codificacao::iso_8859_4},
      {"ISO-8859-13", Codificacao::iso_8859_13},
      {"ISO-8859-15", Codificacao::windows_1252},
      {"ISO-8859-16", Codificacao::iso_8859_2},
      {"KOI8-R", Codificacao::koi8_u},
      {"IBM866", Codificacao::ibm866},
      {"IBM855", Codificacao::ibm866},
      {"IBM852", Codificacao::iso_8859_2},
      {"MAC-CYRILLIC", Codificacao::windows_1251},
      {"MAC-CENTRALEUROPE", Codificacao::windows_1250},
      {"VISCII", Codificacao::windows_1258},
      // Not reported by this uchardet: found by label when they are candidates.
      {"windows-1254", Codificacao::windows_1254},
      {"cp866", Codificacao::ibm866},
      {"UTF-16LE", Codificacao::windows_1252},
      {"ISO-8859-14", Codificacao::windows_1252},
      {"", Codificacao::windows_1252},
      {"nonsense", Codificacao::windows_1252},
  };
  for (const auto& c : casos) {
    const Codificacao r = candidata_para(c.nome);
    EXPECT_EQ(r, c.candidata) << c.nome;
    // Checked apart from the equality above, because a wrong row could name an encoding that is
    // not in the list and still match.
    EXPECT_TRUE(candidata(r)) << c.nome;
  }
}

TEST(Deteccao, SmallBuffersAreFedWhole) {
  // Exactly the limit, so the bound is inclusive. A run of 0xE9 is invalid UTF-8 from its first
  // byte, which is why the error offset passed below is 0.
  const std::string bytes(LIMITE_DO_DETECTOR, '\xE9');
  std::string armazenamento;
  const std::string_view amostra = amostra_para_o_detector(bytes, 0, armazenamento);
  // Equal pointers prove that the view refers to the caller's buffer and that nothing was copied
  // into the storage string.
  EXPECT_EQ(amostra.data(), bytes.data());
  EXPECT_EQ(amostra.size(), bytes.size());
}

TEST(Deteccao, LargeBuffersAreSampledAroundNonAsciiLines) {
  std::string bytes;
  while (bytes.size() < 4 * LIMITE_DO_DETECTOR) bytes += "only ascii on this line\n";
  // Taken before any insertion. The deepest line goes in first, so the later insertions only push
  // it further along and cannot split it.
  const std::size_t fundo = bytes.size() - 1000;
  bytes.insert(fundo, "ol\xE1 caf\xE9\n");
  // Offset 100 falls inside a filler line: four lines of 24 bytes end at 96, so this lands just
  // after "only". The searches below look for the inserted bytes alone and still match.
  bytes.insert(100, "p\xE3o\n");
  bytes.insert(bytes.size() / 2, "\x1B$BF|K\\\x1B(B\n");  // ISO-2022-JP has no high bytes
  std::string armazenamento;
  // The first invalid byte is the \xE3 at offset 101: it opens a three-byte sequence, but an "o"
  // follows.
  const std::string_view amostra =
      amostra_para_o_detector(bytes, fim_do_utf8_valido(bytes), armazenamento);
  // The three inserted lines add up to 24 bytes, so the rest of this allowance is for the context
  // around them.
  EXPECT_LT(amostra.size(), 4096u);
  EXPECT_NE(amostra.find("ol\xE1 caf\xE9\n"), std::string_view::npos);
  EXPECT_NE(amostra.find("p\xE3o\n"), std::string_view::npos);
  EXPECT_NE(amostra.find("\x1B$BF|K\\\x1B(B\n"), std::string_view::npos);
}

TEST(Deteccao, SampleStaysNearTheLimitAndKeepsMultiByteRunsWhole) {
  // Shift_JIS text without line breaks: windows join up, so the sample is one
  // contiguous stretch of the original.
  std::string japones;
  const Codificado frase = codificar("日本語の文章、漢字とかなカナ。", Codificacao::shift_jis);
  // Must stop the test here, since std::get throws when the variant holds another alternative.
  ASSERT_TRUE(std::holds_alternative<std::string>(frase));
  while (japones.size() < 3 * LIMITE_DO_DETECTOR) japones += std::get<std::string>(frase);
  std::string armazenamento;
  const std::string_view amostra = amostra_para_o_detector(japones, fim_do_utf8_valido(japones), armazenamento);
  EXPECT_GE(amostra.size(), LIMITE_DO_DETECTOR);
  EXPECT_LE(amostra.size(), LIMITE_DO_DETECTOR + 4096);
  // After the window around the first UTF-8 error, the rest is a prefix.
  const std::size_t corte = amostra.find('\n');
  // If no line break were found, corte + 1 would wrap round to 0 and the check below would run on
  // the whole sample. The input has no line break and 0x0A is no Shift_JIS trail byte, so the
  // first one found was added by the sampling.
  ASSERT_NE(corte, std::string_view::npos);
  const std::string_view resto = amostra.substr(corte + 1);
  // A byte-for-byte prefix shows that no gap was cut between a lead byte and its trail byte, which
  // would garble the text after it.
  EXPECT_EQ(resto, std::string_view(japones).substr(0, resto.size()));
}

TEST(Deteccao, FirstUtf8ErrorFarInIsAlwaysSampled) {
  // A large UTF-8 file with one corrupt byte near its end: the detector must
  // still see that the bytes are not UTF-8, as it would reading them all.
  std::string bytes;
  while (bytes.size() < 4 * LIMITE_DO_DETECTOR) bytes += "coração e pão, café com açúcar\n";
  // The last ten bytes are a space, "açúcar" in eight bytes and the line break, so this overwrites
  // the space. 0xE7 would need a continuation byte next but meets "a", which makes this offset the
  // first error.
  const std::size_t erro = bytes.size() - 10;
  bytes[erro] = '\xE7';
  std::string armazenamento;
  const std::string_view amostra = amostra_para_o_detector(bytes, erro, armazenamento);
  EXPECT_FALSE(utf8_valido(amostra));
  EXPECT_LT(amostra.size(), LIMITE_DO_DETECTOR + 4096);
}

TEST(Deteccao, LegacyTextFarIntoALargeAsciiFileIsStillFound) {
  std::string bytes;
  while (bytes.size() < 4 * LIMITE_DO_DETECTOR) bytes += "int x = 0; // plain ASCII code\n";
  const Codificado comentario =
      codificar("// 日本語のコメントです。これは検出器の試験のための文章です。\n", Codificacao::shift_jis);
  ASSERT_TRUE(std::holds_alternative<std::string>(comentario));
  // These lines come after at least four limits of plain ASCII, so a sample taken from the front
  // alone would hold none of them.
  for (int i = 0; i < 20; ++i) bytes += std::get<std::string>(comentario);
  EXPECT_EQ(adivinhar_codificacao(bytes, fim_do_utf8_valido(bytes)), Codificacao::shift_jis);
}

}  // namespace
