/*
 * Encodes UTF-8 text into Unicode and legacy encodings and compares the bytes, first with
 * hand-written tables, then with what the decoder and the indices say. The tables pin the choices
 * an encoder must make when several byte codes stand for one character, and the error it gives
 * when there is none. The exhaustive tests walk the single-byte encodings and the multi-byte
 * indices, taking their expected bytes from the decoder or from pointer arithmetic. Results go
 * through bytes_de or erro_de, which report the wrong kind of result as a failure and hand back a
 * default value, so a loop goes on to its next case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codificacao/codificar.hpp"
#include "codificacao/decodificar.hpp"
#include "codificacao/deteccao.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/rotulos.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace {

using namespace codificacao;
using namespace std::string_literals;
using Tipo = ErroDeCodificacao::Tipo;

// A failed encoding is reported here and becomes an empty string. Rows such as "empty UTF-8"
// expect empty bytes, so their comparison would still pass; ADD_FAILURE is what makes the test
// fail then.
std::string bytes_de(const Codificado& r) {
  if (const auto* e = std::get_if<ErroDeCodificacao>(&r)) {
    ADD_FAILURE() << "encoding failed (kind " << static_cast<int>(e->tipo) << ") on '" << e->caractere << "' in "
                  << e->codificacao;
    return {};
  }
  return std::get<std::string>(r);
}

// Returns a copy, because callers pass the temporary that codificar returns and the pointer into
// it is dead once the full expression ends. ADD_FAILURE does not stop the test, so after an
// unexpected success the callers go on to compare a default error.
ErroDeCodificacao erro_de(const Codificado& r) {
  if (const auto* e = std::get_if<ErroDeCodificacao>(&r)) return *e;
  ADD_FAILURE() << "encoding did not fail";
  return {};
}

// Text and bytes are std::string, not char pointers, since some rows hold NUL. Those rows need the
// s suffix: without it the literal would be cut at its first NUL.
struct CasoDeBytes {
  const char* nome;
  std::string texto;
  std::string codificacao;
  // Asks for a byte order mark; the rows for legacy encodings expect it to have no effect.
  bool bom;
  std::string bytes;
};

// The surrogate rows can be checked by hand: U+1F600 less 0x10000 is 0xF600, whose top ten bits
// are 0x3D and low ten 0x200, giving D83D DE00, or 3D D8 00 DE in little-endian order. The
// UTF-16BE literal is split before "A" because A is a hex digit and would be taken into the \x00
// escape.
TEST(Codificar, UnicodeEncodingsAndTheirMarks) {
  const std::vector<CasoDeBytes> casos = {
      {"empty UTF-8", "", "UTF-8", false, ""},
      {"empty UTF-8 with mark", "", "UTF-8", true, "\xEF\xBB\xBF"},
      {"empty UTF-16LE with mark", "", "UTF-16LE", true, "\xFF\xFE"},
      {"empty UTF-16BE with mark", "", "UTF-16BE", true, "\xFE\xFF"},
      {"UTF-8 unchanged", "a\0é😀"s, "utf8", false, "a\0é😀"s},
      {"UTF-16LE surrogate pair", "😀", "UTF-16LE", false, "\x3D\xD8\x00\xDE"s},
      {"UTF-16BE", "A😀", "UTF-16BE", true, "\xFE\xFF\x00" "A\xD8\x3D\xDE\x00"s},
      {"label utf-16 is UTF-16LE", "é", "utf-16", false, "\xE9\x00"s},
      {"legacy: no mark whatever the flag", "é", "windows-1252", true, "\xE9"},
      {"empty legacy text with the flag", "", "Shift_JIS", true, ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(bytes_de(codificar(c.texto, c.codificacao, c.bom)), c.bytes) << c.nome;
  }
}

// Lookup ignores case and surrounding white space, and iso-8859-1 and latin1 both lead to
// windows-1252, which is why the euro sign has a byte there. An unknown label has no canonical
// name, so its error carries the label as it was given.
TEST(Codificar, LabelsAreLookedUpAndErrorsNameTheCanonicalEncoding) {
  EXPECT_EQ(bytes_de(codificar("€", "windows-1252")), "\x80");
  EXPECT_EQ(bytes_de(codificar("€", "iso-8859-1")), "\x80");
  EXPECT_EQ(bytes_de(codificar("x", " \tUtF8\r\n")), "x");

  const ErroDeCodificacao desconhecida = erro_de(codificar("x", "utf-9"));
  EXPECT_EQ(desconhecida.tipo, Tipo::desconhecida);
  EXPECT_EQ(desconhecida.codificacao, "utf-9");

  // Two characters here have no byte in windows-1252, ł and then Ń. The error must name the one
  // met first.
  const ErroDeCodificacao sem_mapa = erro_de(codificar("a\u0142b\u0143", "latin1"));
  EXPECT_EQ(sem_mapa.tipo, Tipo::caractere_sem_mapa);
  EXPECT_EQ(sem_mapa.caractere, "ł");
  EXPECT_EQ(sem_mapa.codificacao, "windows-1252");

  // These labels are known, so the error differs from the one for "utf-9": they all resolve to the
  // replacement encoding, which can be decoded but has no encoder.
  for (const char* rotulo : {"replacement", "ISO-2022-KR", "hz-gb-2312"}) {
    const ErroDeCodificacao e = erro_de(codificar("x", rotulo));
    EXPECT_EQ(e.tipo, Tipo::nao_suportada) << rotulo;
    EXPECT_EQ(e.codificacao, "replacement") << rotulo;
  }
}

// ESC and SO are refused in ISO-2022-JP because a decoder would take them for control codes of the
// encoding itself. U+1EBF is refused in windows-1258 although ê and a combining acute both exist
// there: the encoder does not take characters apart.
TEST(Codificar, UnmappableCharacterIsTheFirstOneInEachEncoder) {
  struct C {
    // Serves both as the label looked up and as the name expected in the error, so a row must use
    // the canonical spelling.
    std::string codificacao;
    std::string texto;
    std::string caractere;
  };
  const std::vector<C> casos = {
      {"windows-1252", "ok\U0001F600", "\U0001F600"},
      {"x-user-defined", "\u00E9", "\u00E9"},
      {"Shift_JIS", "日本\uE000", "\uE000"},  // the user-defined area decodes but is never written
      {"EUC-JP", "\u4E02", "\u4E02"},         // JIS X 0212 decodes but is never written
      {"ISO-2022-JP", "a\x1B", "\x1B"},
      {"ISO-2022-JP", "日\x0E", "\x0E"},
      {"EUC-KR", "한\u00C0", "\u00C0"},
      {"GBK", "中\u0080", "\u0080"},  // four-byte only
      {"GBK", "\uE5E5", "\uE5E5"},
      {"gb18030", "\uE5E5", "\uE5E5"},
      {"Big5", "中\u43F0", "\u43F0"},  // a Hong Kong extension is decoded, never written
      {"windows-1258", "\u1EBF", "\u1EBF"},
  };
  for (const auto& c : casos) {
    const ErroDeCodificacao e = erro_de(codificar(c.texto, c.codificacao));
    EXPECT_EQ(e.tipo, Tipo::caractere_sem_mapa) << c.codificacao;
    EXPECT_EQ(e.caractere, c.caractere) << c.codificacao;
    EXPECT_EQ(e.codificacao, c.codificacao) << c.codificacao;
  }
}

TEST(Codificar, LegacyEncodersChooseTheStandardsBytes) {
  // 纊 stands twice in the JIS X 0208 index, at pointers 8272 and 10744. EUC-JP writes the first,
  // 88 rows of 94 past A1 A1, so F9 A1; Shift_JIS passes over that range and writes 10744 as FA
  // 5C. In the ISO-2022-JP Roman row, "a" is the same in both sets and needs no escape, but 0x5C
  // is the yen sign in Roman, so the backslash forces a return to ASCII.
  const std::vector<CasoDeBytes> casos = {
      {"Shift_JIS kanji", "日本語", "Shift_JIS", false, "\x93\xFA\x96\x7B\x8C\xEA"},
      {"Shift_JIS yen and overline", "¥‾", "Shift_JIS", false, "\x5C\x7E"},
      {"Shift_JIS U+0080", "\u0080", "Shift_JIS", false, "\x80"},
      {"Shift_JIS minus sign", "\u2212", "Shift_JIS", false, "\x81\x7C"},
      {"Shift_JIS halfwidth katakana", "\uFF61\uFF9F", "Shift_JIS", false, "\xA1\xDF"},
      {"Shift_JIS skips NEC-selected IBM rows", "纊", "Shift_JIS", false, "\xFA\x5C"},
      {"Shift_JIS first pointer of a duplicate", "≒", "Shift_JIS", false, "\x81\xE0"},
      {"EUC-JP takes the first pointer", "纊", "EUC-JP", false, "\xF9\xA1"},
      {"EUC-JP halfwidth katakana", "\uFF61", "EUC-JP", false, "\x8E\xA1"},
      {"EUC-JP yen", "¥", "EUC-JP", false, "\x5C"},
      {"ISO-2022-JP returns to ASCII at the end", "日本語", "ISO-2022-JP", false, "\x1B$BF|K\\8l\x1B(B"},
      {"ISO-2022-JP ASCII only needs no escape", "abc", "ISO-2022-JP", false, "abc"},
      {"ISO-2022-JP switch and back", "a日b", "ISO-2022-JP", false, "a\x1B$BF|\x1B(Bb"},
      {"ISO-2022-JP Roman keeps plain ASCII", "¥a\\", "ISO-2022-JP", false, "\x1B(J\\a\x1B(B\\"},
      {"ISO-2022-JP halfwidth katakana become fullwidth", "\uFF71\uFF9E", "ISO-2022-JP", false,
       "\x1B$B%\"!+\x1B(B"},
      {"EUC-KR", "한국", "EUC-KR", false, "\xC7\xD1\xB1\xB9"},
      {"EUC-KR extension", "갂", "EUC-KR", false, "\x81\x41"},
      {"GBK euro is 0x80", "€", "GBK", false, "\x80"},
      {"gb18030 euro is two bytes", "€", "gb18030", false, "\xA2\xE3"},
      {"gb18030 four bytes", "\u0080\uFFFF\U00010000\U0010FFFF", "gb18030", false,
       "\x81\x30\x81\x30\x84\x31\xA4\x39\x90\x30\x81\x30\xE3\x32\x9A\x35"},
      {"gb18030 U+E7C7", "\uE7C7", "gb18030", false, "\x81\x35\xF4\x37"},
      {"gb18030 U+3000 takes the first pointer", "\u3000", "gb18030", false, "\xA1\xA1"},
      {"GB18030-2022 character", "\uFE10\u9FB4", "gb18030", false, "\xA6\xD9\xFE\x59"},
      {"its former private-use code point", "\uE78D\uE81E", "GBK", false, "\xA6\xD9\xFE\x59"},
      {"Big5", "中文", "Big5", false, "\xA4\xA4\xA4\xE5"},
      {"Big5 takes the last pointer of U+2550", "\u2550\u255E\u2561\u256A", "Big5", false,
       "\xF9\xF9\xF9\xE9\xF9\xEB\xF9\xEA"},
      {"Big5 takes the last pointer of U+5341 and U+5345", "\u5341\u5345", "Big5", false, "\xA4\x51\xA4\xCA"},
      {"x-user-defined", "\uF780\uF7FFa", "x-user-defined", false, "\x80\xFF" "a"},
      {"ISO-8859-8-I writes as ISO-8859-8", "א", "ISO-8859-8-I", false, "\xE0"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(bytes_de(codificar(c.texto, c.codificacao, c.bom)), c.bytes) << c.nome;
  }
}

// Every code a single-byte encoding decodes comes back as the same byte.
TEST(Codificar, EverySingleByteTableRoundTrips) {
  for (const Codificacao c : todas_as_codificacoes()) {
    // x-user-defined is tested apart because de_um_byte does not count it, though it too maps one
    // byte to one character.
    if (!de_um_byte(c) && c != Codificacao::x_user_defined) continue;
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
      const std::string um(1, static_cast<char>(b));
      // Bytes the encoding leaves unassigned decode with loss and are kept out; the text would
      // otherwise hold a replacement character that cannot lead back to the byte.
      if (!decodificar(um, c).perda) bytes += um;
    }
    const Decodificado d = decodificar(bytes, c);
    EXPECT_FALSE(d.perda) << nome_canonico(c);
    EXPECT_EQ(bytes_de(codificar(d.texto, c)), bytes) << nome_canonico(c);
  }
}

// Each character alone, across the ranges where a single-byte encoding's
// letters, punctuation and private-use bytes live: the byte is the first one
// the index lists for it, or the character is refused as the one that has
// none. Then all of them in one text, between ASCII, with CR LF kept.
TEST(Codificar, SingleByteEncodersFindEachCharactersByte) {
  // 12,419 code points in all: 12,160 below U+3000, 256 in the private-use block where
  // x-user-defined puts its high bytes, and three picked singly.
  std::vector<char32_t> pontos;
  for (char32_t c = 0x80; c < 0x3000; ++c) pontos.push_back(c);
  for (char32_t c = 0xF700; c < 0xF800; ++c) pontos.push_back(c);
  // Points outside both ranges: a ligature, the character decoders write for an error, and one
  // beyond U+FFFF that takes four UTF-8 bytes.
  for (char32_t c : {U'\uFB01', U'\uFFFD', U'\U0001F600'}) pontos.push_back(c);
  for (const Codificacao c : todas_as_codificacoes()) {
    if (!de_um_byte(c) && c != Codificacao::x_user_defined) continue;
    std::map<char32_t, char> primeiro;
    // Counts down so that a lower byte overwrites a higher one with the same character, which
    // leaves the first byte in the index order. Bytes under 0x80 are left out, as pontos starts at
    // 0x80.
    for (int b = 0xFF; b >= 0x80; --b) {
      const Decodificado d = decodificar(std::string(1, static_cast<char>(b)), c);
      if (d.perda) continue;
      LeitorUtf8 leitor(d.texto);
      primeiro[leitor.proximo()] = static_cast<char>(b);
    }
    std::string todos_texto, todos_bytes;
    for (char32_t p : pontos) {
      std::string u;
      acrescentar_utf8(u, p);
      const Codificado r = codificar(u, c);
      const auto it = primeiro.find(p);
      if (it == primeiro.end()) {
        // Has to be an ASSERT: std::get in the next check throws if the result holds bytes.
        ASSERT_TRUE(std::holds_alternative<ErroDeCodificacao>(r)) << nome_canonico(c) << " U+" << std::hex << static_cast<std::uint32_t>(p);
        EXPECT_EQ(std::get<ErroDeCodificacao>(r).caractere, u) << nome_canonico(c) << " U+" << std::hex << static_cast<std::uint32_t>(p);
        continue;
      }
      ASSERT_EQ(bytes_de(r), std::string(1, it->second)) << nome_canonico(c) << " U+" << std::hex << static_cast<std::uint32_t>(p);
      // Only characters that have a byte reach the joined text, since a single refused one would
      // make the whole encoding fail.
      todos_texto += "ab" + u + "\r\n";
      todos_bytes += "ab" + std::string(1, it->second) + "\r\n";
    }
    EXPECT_EQ(bytes_de(codificar(todos_texto, c)), todos_bytes) << nome_canonico(c);
  }
}

// Every pointer of a multi-byte index, written as the encoding writes it,
// decodes to the index's code point; and encoding that code point gives bytes
// that decode to it again, the very same bytes when that pointer is the one
// the standard's index pointer lookup picks.
struct Multibyte {
  Codificacao codificacao;
  // From pointer to code point. Two encodings can share one index, as EUC-JP and ISO-2022-JP do,
  // and differ only in how they write the pointer.
  const indices::Indice& (*indice)();
  // From code point to the pointer the encoder should pick. Shift_JIS has its own, because it
  // picks differently from the other users of the same index.
  const indices::IndiceReverso& (*reverso)();
  // Undoes the decoder's arithmetic. The lambdas in the table capture nothing, which is what lets
  // them convert to a plain function pointer.
  std::string (*bytes_do_ponteiro)(std::size_t);
};

// With two chars in braces the string holds exactly these two bytes; parentheses would mean a
// count and a fill character.
std::string dois(unsigned a, unsigned b) { return {static_cast<char>(a), static_cast<char>(b)}; }

TEST(Codificar, EveryMultiByteIndexEntryDecodesAndReEncodes) {
  const std::vector<Multibyte> casos = {
      {Codificacao::shift_jis, indices::jis0208, indices::ponteiros_shift_jis,
       [](std::size_t p) {
         // Each lead byte covers 188 trails. Leads jump from 9F to E0, over the halfwidth
         // katakana, and trails jump over 7F. Pointer 10744 is 57 × 188 + 28, so the lead is 0xC1
         // + 57 = FA and the trail 0x40 + 28 = 5C.
         const std::size_t lead = p / 188, trail = p % 188;
         return dois(lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41));
       }},
      {Codificacao::euc_jp, indices::jis0208, indices::ponteiros_jis0208, [](std::size_t p) { return dois(p / 94 + 0xA1, p % 94 + 0xA1); }},
      {Codificacao::iso_2022_jp, indices::jis0208, indices::ponteiros_jis0208,
       [](std::size_t p) { return "\x1B$B" + dois(p / 94 + 0x21, p % 94 + 0x21) + "\x1B(B"; }},
      {Codificacao::euc_kr, indices::euc_kr, indices::ponteiros_euc_kr, [](std::size_t p) { return dois(p / 190 + 0x81, p % 190 + 0x41); }},
      {Codificacao::gb18030, indices::gb18030, indices::ponteiros_gb18030,
       [](std::size_t p) {
         // 190 trails per lead, 40 to 7E and 80 to FE, again without 7F. Pointer 6176 is 32 × 190
         // + 96 and gives A1 A1, the code of U+3000.
         const std::size_t trail = p % 190;
         return dois(p / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41));
       }},
      {Codificacao::big5, indices::big5, indices::ponteiros_big5,
       [](std::size_t p) {
         // 157 trails per lead in two runs, 40 to 7E and A1 to FE: trail 62 gives 7E, and trail 63
         // gives 0x62 + 63 = A1. Pointer 5561 is 35 × 157 + 66 and gives A4 A4, 中.
         const std::size_t trail = p % 157;
         return dois(p / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62));
       }},
  };
  for (const auto& caso : casos) {
    const auto pontos = caso.indice().pontos();
    for (std::size_t p = 0; p < pontos.size(); ++p) {
      // Zero marks a pointer with no character assigned.
      if (pontos[p] == 0) continue;
      // ISO-2022-JP and EUC-JP have room only for 94 × 94 codes.
      if ((caso.codificacao == Codificacao::euc_jp || caso.codificacao == Codificacao::iso_2022_jp) && p >= 94 * 94) {
        // Pointer 8835 is the last that fits, as FE FE in EUC-JP; 8836 would need a lead byte of
        // FF.
        continue;
      }
      // True for pointers below 32 × 157 = 5024, those with a lead byte under A1.
      const bool extensao_de_hong_kong = caso.codificacao == Codificacao::big5 && p < (0xA1 - 0x81) * 157;
      const std::string bytes = caso.bytes_do_ponteiro(p);
      const Decodificado d = decodificar(bytes, caso.codificacao);
      std::string esperado;
      acrescentar_utf8(esperado, pontos[p]);
      ASSERT_EQ(d.texto, esperado) << nome_canonico(caso.codificacao) << " pointer " << p;
      const Codificado r = codificar(d.texto, caso.codificacao);
      if (std::holds_alternative<ErroDeCodificacao>(r)) {
        // Only Big5's Hong Kong extensions may lack bytes of their own.
        EXPECT_TRUE(extensao_de_hong_kong) << nome_canonico(caso.codificacao) << " pointer " << p << " has no encoding";
        continue;
      }
      const std::string de_novo = std::get<std::string>(r);
      // The bytes may change but the character may not: Shift_JIS pointer 8272 is read from ED 40
      // and written back as FA 5C.
      EXPECT_EQ(decodificar(de_novo, caso.codificacao).texto, d.texto)
          << nome_canonico(caso.codificacao) << " pointer " << p;
      // If the reverse lookup gives this very pointer, no other code was preferred, so the bytes
      // must match exactly.
      if (caso.reverso().ponteiro(pontos[p]) == p) {
        EXPECT_EQ(de_novo, bytes) << nome_canonico(caso.codificacao) << " pointer " << p;
      }
    }
  }
}

// Samples in every encoding a guess can answer: decoding and encoding again
// gives the very same bytes. Single-byte samples come from the table above.
TEST(Codificar, GuessCandidatesRoundTripGoldenSamples) {
  struct Amostra {
    const char* codificacao;
    std::string bytes;
    std::string texto;
  };
  // Each sample must use the codes the encoder prefers, or it could not come back unchanged: the
  // GBK one has the euro sign as 80, the gb18030 one as A2 E3.
  const std::vector<Amostra> amostras = {
      {"UTF-8", "caf\xC3\xA9 \xF0\x9F\x98\x80\r\n", "café 😀\r\n"},
      {"Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA\x82\xC5\x82\xB7\x81\x42 \xB6\xC0\xB6\xC5 \\", "日本語です。 ｶﾀｶﾅ \\"},
      {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xC7\xA4\xB9\xA1\xA3 \x8E\xB6", "日本語です。 ｶ"},
      {"ISO-2022-JP", "a\x1B$BF|K\\\x1B(Bb\x1B(J\\\x1B(B", "a日本b¥"},
      {"EUC-KR", "\xC7\xD1\xB1\xB9\xBE\xEE \x81\x41", "한국어 갂"},
      {"GBK", "\xD6\xD0\xCE\xC4\x80 \xA6\xD9", "中文€ \uFE10"},
      {"gb18030", "\xD6\xD0\xA2\xE3\x81\x30\x81\x30\x90\x30\x81\x30", "中€\u0080\U00010000"},
      {"Big5", "\xA4\xA4\xA4\xE5\xF9\xF9", "中文═"},
      {"windows-1252", "\x80\x81\xE9\xFF", "€\u0081éÿ"},
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"KOI8-U", "\xF0\xD2\xC9\xD7\xC5\xD4 \xA4\xA6\xA7", "Привет єії"},
      {"IBM866", "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
      {"windows-1253", "\xC1\xE8\xDE\xED\xE1", "Αθήνα"},
      {"windows-1255", "\xF9\xEC\xE5\xED", "שלום"},
      {"windows-1256", "\xE3\xD1\xCD\xC8\xC7", "مرحبا"},
      {"windows-874", "\xCA\xC7\xD1\xCA\xB4\xD5", "สวัสดี"},
  };
  for (const auto& a : amostras) {
    const auto c = procurar_rotulo(a.codificacao);
    ASSERT_TRUE(c) << a.codificacao;
    const Decodificado d = decodificar(a.bytes, *c);
    EXPECT_EQ(d.texto, a.texto) << a.codificacao;
    EXPECT_FALSE(d.perda) << a.codificacao;
    EXPECT_EQ(bytes_de(codificar(d.texto, *c)), a.bytes) << a.codificacao;
  }
  // And every candidate is covered by a sample here or by the table test.
  for (const Codificacao c : candidatas_do_palpite()) {
    // procurar_rotulo gives an optional; an empty one compares unequal to any encoding, so no
    // check is needed before the comparison.
    const bool tem_amostra = std::any_of(amostras.begin(), amostras.end(),
                                         [&](const Amostra& a) { return procurar_rotulo(a.codificacao) == c; });
    // A multi-byte encoding added to the candidates fails here until it gets a sample above.
    EXPECT_TRUE(tem_amostra || de_um_byte(c)) << nome_canonico(c);
  }
}

// FF can never occur in UTF-8, so the encoder reads it as U+FFFD. UTF-16LE can write that, as FD
// FF; windows-1252 cannot, and its error carries U+FFFD and not the raw byte.
TEST(Codificar, IllFormedInputIsReadAsReplacement) {
  EXPECT_EQ(bytes_de(codificar("a\xFF", "UTF-16LE")), "a\0\xFD\xFF"s);
  const ErroDeCodificacao e = erro_de(codificar("a\xFF", "windows-1252"));
  EXPECT_EQ(e.caractere, "\xEF\xBF\xBD");
}

}  // namespace
