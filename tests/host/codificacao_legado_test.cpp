// The Encoding Standard's legacy decoders on the bytes where implementations
// tend to part ways: table edges, holes, error recovery (which bytes are read
// again after an error) and the end of the input inside a sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codificacao/decodificar.hpp"

namespace {

using namespace codificacao;
using namespace std::string_literals;

// A std::string, so that it joins with literals by plus on either side.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct Caso {
  const char* nome;
  std::string bytes;
  // Expected output in UTF-8, with one U+FFFD for each decoding error.
  std::string texto;
};

void verificar(Codificacao codificacao, const std::vector<Caso>& casos) {
  for (const auto& c : casos) {
    const Decodificado d = decodificar(c.bytes, codificacao);
    EXPECT_EQ(d.texto, c.texto) << nome_canonico(codificacao) << ": " << c.nome;
    // The loss flag is derived from the expected text. A case whose input validly encodes U+FFFD
    // would therefore not fit this helper.
    EXPECT_EQ(d.perda, c.texto.find(R) != std::string::npos) << nome_canonico(codificacao) << ": " << c.nome;
  }
}

TEST(DecodificadoresDeUmByte, EdgesAndHoles) {
  verificar(Codificacao::windows_1252, {
                                           {"0x80 is the euro sign", "\x80", "€"},
                                           {"0x81 is U+0081", "\x81", "\xC2\x81"},
                                           {"0x9F", "\x9F", "Ÿ"},
                                           {"0xFF", "\xFF", "ÿ"},
                                           {"ASCII and NUL unchanged", "a\0~"s, "a\0~"s},
                                       });
  // The literal is split because a hex escape takes in every hex digit after it: without the
  // break, "b" would join \xAA. The same split appears in later cases before "a", "b" and "A".
  verificar(Codificacao::windows_1253, {{"0xAA is empty", "a\xAA" "b", "a" + R + "b"}, {"0xA2", "\xA2", "Ά"}});
  verificar(Codificacao::windows_1255, {{"0xCA", "\xCA", "\u05BA"}, {"0xD9 is empty", "\xD9", R}});
  verificar(Codificacao::windows_874, {{"0xDB is empty", "\xDB", R}, {"0xA1", "\xA1", "ก"}});
  verificar(Codificacao::iso_8859_8, {{"0xA1 is empty", "\xA1", R}, {"0xE0", "\xE0", "א"}});
  verificar(Codificacao::iso_8859_8_i, {{"same table as ISO-8859-8", "\xE0\xA1", "א" + R}});
  verificar(Codificacao::koi8_u, {{"0xAE", "\xAE", "ў"}, {"0xC1", "\xC1", "а"}});
  verificar(Codificacao::koi8_r, {{"0xAE", "\xAE", "╝"}});
  verificar(Codificacao::ibm866, {{"0x80", "\x80", "А"}, {"0xFF", "\xFF", "\u00A0"}});
  verificar(Codificacao::x_mac_cyrillic, {{"0xFF", "\xFF", "€"}});
  // The high half is plain arithmetic, 0xF780 + byte - 0x80, so 0xFF gives U+F7FF.
  verificar(Codificacao::x_user_defined, {{"0x80", "\x80", "\uF780"}, {"0xFF", "\xFF", "\uF7FF"}, {"ASCII", "A", "A"}});
}

TEST(DecodificadoresDeUmByte, LongRunsCrossTheEightByteFastPath) {
  // 24 bytes make three blocks of eight, so the one high byte visits each position of each block,
  // including both sides of every block boundary.
  for (std::size_t pos = 0; pos < 24; ++pos) {
    std::string bytes(24, 'a');
    bytes[pos] = '\xE9';
    std::string esperado(24, 'a');
    // One input byte becomes two in UTF-8, so the expected text is 25 bytes long and everything
    // after it shifts by one.
    esperado.replace(pos, 1, "é");
    EXPECT_EQ(decodificar(bytes, Codificacao::windows_1252).texto, esperado) << pos;
  }
}

TEST(ShiftJis, RangesAndRecovery) {
  // When a pair fails, an ASCII second byte is read again, so 0x81 0x20 keeps its space, while a
  // non-ASCII one is consumed with the lead. The user-defined area is computed as 0xE000 - 8836 +
  // pointer: 0xF9 0xFC has pointer 56 * 188 + 187 = 10715, giving U+E757.
  verificar(Codificacao::shift_jis, {
                                        {"0x80 is U+0080", "\x80", "\xC2\x80"},
                                        {"0x5C stays a backslash", "\\", "\\"},
                                        {"halfwidth katakana bounds", "\xA1\xDF", "\uFF61\uFF9F"},
                                        {"0xA0 is an error", "\xA0", R},
                                        {"0xFD..0xFF are errors", "\xFD\xFE\xFF", R + R + R},
                                        {"kanji", "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
                                        {"first pointer", "\x81\x40", "\u3000"},
                                        {"U+2212 decodes as minus sign", "\x81\x7C", "\uFF0D"},
                                        {"IBM extension", "\xFA\x5C", "纊"},
                                        {"NEC row 13", "\x87\x40", "①"},
                                        {"user-defined area start", "\xF0\x40", "\uE000"},
                                        {"user-defined area end", "\xF9\xFC", "\uE757"},
                                        {"ASCII trail byte is read again", "\x81\x20" "a", R + " a"},
                                        {"non-ASCII bad trail is consumed", "\x81\xFD" "a", R + "a"},
                                        {"empty slot with an ASCII trail byte", "\x85\x40", R + "@"},
                                        {"empty slot", "\x85\x9F", R},
                                        {"lead at the end", "a\x93", "a" + R},
                                    });
}

TEST(EucJp, RangesAndRecovery) {
  // 0x8E introduces one byte of halfwidth katakana and 0x8F two bytes of JIS X 0212. An unfinished
  // sequence costs a single U+FFFD however many bytes were pending, so 0x8F 0xB0 at the end gives
  // one, and an ASCII byte that breaks a sequence survives it.
  verificar(Codificacao::euc_jp, {
                                     {"kanji", "\xC6\xFC\xCB\xDC\xB8\xEC", "日本語"},
                                     {"halfwidth katakana", "\x8E\xA1\x8E\xDF", "\uFF61\uFF9F"},
                                     {"0x8E with a bad second byte", "\x8E\xE0", R},
                                     {"0x8E then ASCII", "\x8E" "A", R + "A"},
                                     {"JIS X 0212", "\x8F\xB0\xA1", "丂"},
                                     {"JIS X 0212 empty slot", "\x8F\xA1\xA1", R},
                                     {"JIS X 0212 ASCII third byte", "\x8F\xB0" "A", R + "A"},
                                     {"JIS X 0212 cut short", "\x8F\xB0", R},
                                     {"0x8F then ASCII", "\x8F" "A", R + "A"},
                                     {"lead at the end", "\xC6", R},
                                     {"0xFF", "\xFF", R},
                                 });
}

TEST(Iso2022Jp, StatesEscapesAndRecovery) {
  // Escapes switch the state, and the same byte then means different things: a backslash is a yen
  // sign in Roman but itself in ASCII. An escape directly after another is an error unless
  // something came between; an error counts as something, so the out-of-range katakana case yields
  // one U+FFFD, not two. After an unknown escape only ESC is lost and the rest is read again in
  // the current state. In JIS X 0208, "F|" is pointer 37 * 94 + 91 = 3569, the same as 0xC6 0xFC
  // in EUC-JP.
  verificar(Codificacao::iso_2022_jp,
            {
                {"JIS X 0208 then back to ASCII", "\x1B$BF|K\\8l\x1B(B!", "日本語!"},
                {"ESC $ @ selects JIS X 0208 too", "\x1B$@F|\x1B(B", "日"},
                {"ending inside JIS X 0208 is no error", "\x1B$BF|", "日"},
                {"Roman", "\x1B(J\\~a\x1B(B\\", "¥‾a\\"},
                {"katakana", "\x1B(I!_\x1B(B", "\uFF61\uFF9F"},
                {"katakana out of range", "\x1B(I`\x1B(B", R},
                {"SO and SI are errors", "\x0E\x0F", R + R},
                {"high bytes are errors", "a\x80" "b", "a" + R + "b"},
                {"two escapes in a row", "\x1B(J\x1B(Ba", R + "a"},
                {"escape at the very start is fine", "\x1B(Ba", "a"},
                {"unknown escape is read again as text", "\x1B(Za", R + "(Za"},
                {"ESC then a non-escape byte", "\x1B" "a", R + "a"},
                {"ESC at the end", "a\x1B", "a" + R},
                {"ESC ( at the end", "a\x1B(", "a" + R + "("},
                {"trail byte missing at the end", "\x1B$BF", R},
                {"ESC in place of a trail byte", "\x1B$BF\x1B(Ba", R + "a"},
                {"bad trail byte", "\x1B$BF\x0A", R},
                {"empty slot", "\x1B$B)!", R},
            });
}

TEST(EucKr, RangesAndRecovery) {
  // Pointer is (lead - 0x81) * 190 + trail - 0x41, so 0x81 0x41 is pointer 0. Trail 0x40 lies just
  // below the range and, being ASCII, comes back as "@".
  verificar(Codificacao::euc_kr, {
                                     {"hangul", "\xC7\xD1\xB1\xB9", "한국"},
                                     {"extension's first pointer", "\x81\x41", "갂"},
                                     {"0x80 is an error", "\x80", R},
                                     {"0xFF is an error", "\xFF", R},
                                     {"trail below 0x41 is read again", "\x81\x40", R + "@"},
                                     {"lead at the end", "\xC7", R},
                                 });
}

TEST(Gb18030, TwoAndFourByteRanges) {
  // Both encodings must decode alike, so GBK input accepts the four-byte sequences too.
  for (Codificacao c : {Codificacao::gb18030, Codificacao::gbk}) {
    // Four bytes count in mixed bases 10, 126 and 10: 0x84 0x31 0xA4 0x39 is ((3 * 10 + 1) * 126 +
    // 35) * 10 + 9 = 39419, the last BMP pointer, and the next one falls in the gap. When the
    // third or fourth byte is bad, only the lead is given up. 0x81 0x30 0x81 0x20 thus gives
    // U+FFFD, then "0", then 0x81 as a new lead failing on the space, then the space itself.
    verificar(c, {
                     {"0x80 is the euro sign", "\x80", "€"},
                     {"0xFF is an error", "\xFF", R},
                     {"two bytes", "\xD6\xD0\xCE\xC4", "中文"},
                     {"A3A0 decodes to U+3000", "\xA3\xA0", "\u3000"},
                     {"A8BC", "\xA8\xBC", "\u1E3F"},
                     {"four bytes: first", "\x81\x30\x81\x30", "\xC2\x80"},
                     {"four bytes: U+E7C7", "\x81\x35\xF4\x37", "\uE7C7"},
                     {"four bytes: last of the BMP", "\x84\x31\xA4\x39", "\uFFFF"},
                     {"four bytes: gap after the BMP", "\x84\x31\xA5\x30", R},
                     {"four bytes: first supplementary", "\x90\x30\x81\x30", "\U00010000"},
                     {"four bytes: last", "\xE3\x32\x9A\x35", "\U0010FFFF"},
                     {"four bytes: beyond the last", "\xE3\x32\x9A\x36", R},
                     {"GB18030-2022 two-byte code", "\xA6\xD9\xFE\x59", "\uFE10\u9FB4"},
                     {"its old four-byte code", "\x84\x31\x82\x36", "\uFE10"},
                     {"bad fourth byte: the rest is read again", "\x81\x30\x81\x20", R + "0" + R + " "},
                     {"bad third byte: the rest is read again", "\x81\x30" "a", R + "0a"},
                     {"ASCII trail byte is read again", "\x81\x20", R + " "},
                     {"cut after two bytes", "\x81\x30", R},
                     {"cut after three bytes", "\x81\x30\x81", R},
                     {"lead at the end", "a\x81", "a" + R},
                 });
  }
}

TEST(Big5, RangesCombiningPairsAndRecovery) {
  // Pointer is (lead - 0x81) * 157 plus trail - 0x40, or trail - 0x62 for the upper trail range:
  // 0x88 0x62 is 7 * 157 + 34 = 1133 and 0x88 0xA3 is 7 * 157 + 65 = 1164. The four numbered
  // pointers each give a letter and a combining mark, two code points that a table slot of one
  // cannot hold.
  verificar(Codificacao::big5, {
                                   {"two characters", "\xA4\xA4\xA4\xE5", "中文"},
                                   {"pointer 1133", "\x88\x62", "\u00CA\u0304"},
                                   {"pointer 1135", "\x88\x64", "\u00CA\u030C"},
                                   {"pointer 1164", "\x88\xA3", "\u00EA\u0304"},
                                   {"pointer 1166", "\x88\xA5", "\u00EA\u030C"},
                                   {"Hong Kong extension", "\x87\x40", "\u43F0"},
                                   {"empty slot below the first entry", "\x81\xA1", R},
                                   {"empty slot, ASCII trail read again", "\x81\x40", R + "@"},
                                   {"0x80 is an error", "\x80", R},
                                   {"0xFF is an error", "\xFF", R},
                                   {"ASCII trail byte below 0x40 is read again", "\xA4\x30", R + "0"},
                                   {"trail 0x7F..0xA0 is consumed", "\xA4\x80" "a", R + "a"},
                                   {"lead at the end", "\xA4", R},
                               });
}

}  // namespace
