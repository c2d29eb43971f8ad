/*
 * Pins down the UTF-8 code: finding where valid text ends, decoding with replacement, reading
 * scalar values and writing them. Tables pair raw bytes with the expected verdict or text, and the
 * case name is printed on a mismatch. The validator answers the offset where the first ill-formed
 * sequence starts. The decoder goes on past that point, putting U+FFFD where bytes cannot be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codificacao/utf8_do_padrao.hpp"

namespace {

using namespace codificacao;
using namespace std::string_literals;

const std::string FFFD = "\xEF\xBF\xBD";

struct CasoDeValidade {
  const char* nome;
  std::string bytes;
  bool valido;
};

TEST(Utf8Validador, AcceptsWellFormedAndRejectsEveryIllFormedKind) {
  // The s suffix keeps the NULs inside the text; a plain literal would end at the first one.
  // Literals are split before a letter such as b because \x80b would be read as one longer hex
  // escape.
  const std::vector<CasoDeValidade> casos = {
      {"empty", "", true},
      {"ascii", "hello, world\n", true},
      {"NUL bytes are characters", "a\0b\0\0c"s, true},
      {"two bytes", "\xC2\x80\xDF\xBF", true},
      {"three bytes", "\xE0\xA0\x80\xEF\xBF\xBF", true},
      {"last before surrogates", "\xED\x9F\xBF", true},
      {"first after surrogates", "\xEE\x80\x80", true},
      {"four bytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
      {"U+FEFF inside", "a\xEF\xBB\xBF" "b", true},
      {"overlong two-byte", "\xC0\xAF", false},
      {"overlong C1", "\xC1\xBF", false},
      {"overlong three-byte", "\xE0\x9F\xBF", false},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"FF", "\xFF", false},
      {"lone continuation", "a\x80" "b", false},
      {"truncated at end", "abc\xE2\x82", false},
      {"truncated before ASCII", "\xE2\x82" "a", false},
      {"five-byte form", "\xF8\x88\x80\x80\x80", false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(utf8_valido(c.bytes), c.valido) << c.nome;
  }
}

// The fast path looks at 8 and 16 bytes at a time; an error must be found at
// the exact offset wherever it falls relative to those blocks, and a valid
// character that straddles a block boundary must not be mistaken for one.
TEST(Utf8Validador, FindsTheFirstErrorAtEveryOffsetAcrossBlockBoundaries) {
  // Offsets 0 to 39 cover both sides of bytes 8, 16, 24 and 32. At 15, for example, the euro sign
  // takes bytes 15 to 17 and crosses a 16-byte boundary.
  for (std::size_t pos = 0; pos < 40; ++pos) {
    std::string bytes(48, 'x');
    bytes[pos] = '\xFF';
    EXPECT_EQ(fim_do_utf8_valido(bytes), pos) << "error at " << pos;

    std::string valido(48, 'x');
    valido.replace(pos, 3, "\xE2\x82\xAC");  // €
    valido.resize(48);
    EXPECT_TRUE(utf8_valido(valido)) << "€ at " << pos;

    // The text ends inside the character, so the answer is pos, where F0 stands, and not the
    // length pos + 3.
    std::string cortado(pos, 'x');
    cortado += "\xF0\x9F\x98";  // a four-byte character missing its last byte
    EXPECT_EQ(fim_do_utf8_valido(cortado), pos) << "truncated at " << pos;
  }
}

TEST(Utf8Validador, ReportsTheSequenceStartNotTheOffendingContinuation) {
  EXPECT_EQ(fim_do_utf8_valido("ab\xE2\x82" "c"), 2u);
  // Two valid characters fill bytes 0 to 3. ED BF BF would be a surrogate, so the valid part ends
  // at 4.
  EXPECT_EQ(fim_do_utf8_valido("\xC3\xA9\xC3\xA9\xED\xBF\xBF"), 4u);
}

struct CasoDeDecodificacao {
  const char* nome;
  std::string bytes;
  std::string texto;
};

// One U+FFFD per maximal subpart of an ill-formed sequence, as the standard's
// decoder emits them.
TEST(Utf8Decodificador, ReplacesEachMaximalSubpartOnce) {
  const std::vector<CasoDeDecodificacao> casos = {
      {"valid passes through", "ol\xC3\xA1\0"s, "ol\xC3\xA1\0"s},
      {"invalid lead", "a\xFF" "b", "a" + FFFD + "b"},
      {"truncated three-byte before ASCII", "\xE1\x80" "A", FFFD + "A"},
      {"truncated at end is one error", "A\xF1\x80\x80", "A" + FFFD},
      {"overlong: each byte", "\xC0\xAF", FFFD + FFFD},
      {"E0 with a low second byte", "\xE0\x80\x80", FFFD + FFFD + FFFD},
      {"surrogate: each byte", "\xED\xA0\x80", FFFD + FFFD + FFFD},
      {"F0 with a low second byte", "\xF0\x80\x80", FFFD + FFFD + FFFD},
      {"above U+10FFFF", "\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
      {"chain of truncations", "\xF1\x80\x80\xE1\x80\xC2", FFFD + FFFD + FFFD},
      {"truncated then valid", "\xE2\x82\xE2\x82\xAC", FFFD + "\xE2\x82\xAC"},
  };
  for (const auto& c : casos) {
    std::string saida;
    // The result tells whether anything was replaced, which in this table is the same as the
    // output differing from the input.
    const bool perda = decodificar_utf8(c.bytes, saida);
    EXPECT_EQ(saida, c.texto) << c.nome;
    EXPECT_EQ(perda, c.texto != c.bytes) << c.nome;
  }
}

TEST(Utf8Leitor, ReadsScalarValuesAndIllFormedInputAsReplacement) {
  LeitorUtf8 leitor("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF" "b");
  std::u32string lidos;
  while (!leitor.acabou()) lidos.push_back(leitor.proximo());
  // Twelve bytes give six values: lengths 1, 2, 3 and 4, then FF as one replacement, then b, which
  // shows that reading resumes right after the bad byte.
  EXPECT_EQ(lidos, U"a\u00E9\u20AC\U0001F600\uFFFDb");
}

TEST(Utf8Escrita, WritesEachLengthClassAtItsBoundaries) {
  std::string s;
  // The values sit on both sides of each change of length, giving 1, 2, 2, 3, 3, 4 and 4 bytes: 19
  // in one string.
  for (char32_t c : {U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    acrescentar_utf8(s, c);
  }
  EXPECT_EQ(s, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
  EXPECT_TRUE(utf8_valido(s));
}

}  // namespace
