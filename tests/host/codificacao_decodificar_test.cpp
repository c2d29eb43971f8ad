/*
 * Feeds byte buffers to the decoder and checks the text, the encoding named, and the flags for a
 * mark and for loss. decodificar_bytes chooses the encoding in a fixed order: a byte order mark,
 * then valid UTF-8, then a guess from the content. decodificar is told the encoding, so it serves
 * both for cases the choice would hide and as the reference for guessed text. The last two tests
 * hold the shortcuts, identificar_bytes and ida_e_volta_um_byte, to the answers of the full work
 * they spare. Much of the legacy input is made with codificar, so a change in the encoder can make
 * these tests fail too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codificacao/codificar.hpp"
#include "codificacao/decodificar.hpp"
#include "codificacao/deteccao.hpp"
#include "codificacao/rotulos.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace {

using namespace codificacao;
using namespace std::string_literals;

// U+FFFD in UTF-8. Being a std::string, it can be joined to plain literals in the tables.
const std::string FFFD = "\xEF\xBF\xBD";

struct Caso {
  const char* nome;
  std::string bytes;
  std::string texto;
  // Compared as a string, so it must be the canonical name and not just another label.
  std::string codificacao;
  bool bom;
  // Expected when the decoder had to write U+FFFD for bytes it could not read.
  bool perda;
};

// A mark settles the encoding even if the rest is ill-formed: EF BB BF, "a", FF stays UTF-8 with
// one replacement and is not passed to the guess. FF FE 00 00, which could also be a UTF-32 mark,
// is read as a UTF-16LE mark and one NUL. Literals are split after some escapes because letters
// such as c, a and f would continue the hex number.
TEST(DecodificarBytes, MarkThenValidUtf8) {
  const std::vector<Caso> casos = {
      {"empty buffer", "", "", "UTF-8", false, false},
      {"ASCII", "plain text\r\n", "plain text\r\n", "UTF-8", false, false},
      {"ISO-2022-JP without high bytes is read as UTF-8", "\x1B$BF|K\\\x1B(B", "\x1B$BF|K\\\x1B(B", "UTF-8",
       false, false},
      {"NUL bytes", "a\0b"s, "a\0b"s, "UTF-8", false, false},
      {"UTF-8 mark", "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xC3\xA9", "UTF-8", true, false},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", "", "UTF-8", true, false},
      {"UTF-8 mark then an invalid byte", "\xEF\xBB\xBF" "a\xFF", "a" + FFFD, "UTF-8", true, true},
      {"only the first mark is removed", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF", "UTF-8", true, false},
      {"U+FEFF later is text", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF", "UTF-8", false, false},
      {"UTF-16LE mark alone", "\xFF\xFE", "", "UTF-16LE", true, false},
      {"UTF-16LE mark then one NUL", "\xFF\xFE\x00\x00"s, "\0"s, "UTF-16LE", true, false},
      {"UTF-16LE with CR LF", "\xFF\xFE" "A\0\r\0\n\0"s, "A\r\n", "UTF-16LE", true, false},
      {"UTF-16LE odd byte", "\xFF\xFE" "A", FFFD, "UTF-16LE", true, true},
      {"UTF-16LE character then odd byte", "\xFF\xFE" "A\0B"s, "A" + FFFD, "UTF-16LE", true, true},
      {"UTF-16BE mark", "\xFE\xFF\x00" "A\x00\xE9"s, "A\xC3\xA9", "UTF-16BE", true, false},
      {"UTF-16BE mark alone", "\xFE\xFF", "", "UTF-16BE", true, false},
  };
  for (const auto& c : casos) {
    const TextoDecodificado r = decodificar_bytes(c.bytes);
    EXPECT_EQ(r.texto, c.texto) << c.nome;
    EXPECT_EQ(r.codificacao, c.codificacao) << c.nome;
    EXPECT_EQ(r.bom, c.bom) << c.nome;
    EXPECT_EQ(r.perda, c.perda) << c.nome;
  }
}

// Compares buffer addresses before and after the move. The strings are 1 MiB because a short one
// may live inside the string object itself, and its address would then change even without a
// needless copy.
TEST(DecodificarBytes, ValidUtf8KeepsTheCallersBufferWithoutACopy) {
  std::string bytes(1 << 20, 'a');
  // Swaps four letters for the four bytes of one emoji: the size stays 1 << 20, and the text is no
  // longer pure ASCII, so real UTF-8 checking is involved.
  bytes.replace(100, 4, "\xF0\x9F\x98\x80");
  const char* antes = bytes.data();
  const TextoDecodificado r = decodificar_bytes(std::move(bytes));
  EXPECT_EQ(r.texto.data(), antes);
  EXPECT_EQ(r.texto.size(), std::size_t{1} << 20);

  std::string marcado = "\xEF\xBB\xBF" + std::string(1 << 20, 'b');
  const char* antes_do_marcado = marcado.data();
  const TextoDecodificado m = decodificar_bytes(std::move(marcado));
  // The text starts at the old address although three mark bytes came first, so the rest must have
  // been moved down within the same buffer.
  EXPECT_EQ(m.texto.data(), antes_do_marcado);
  EXPECT_EQ(m.texto, std::string(1 << 20, 'b'));
  EXPECT_TRUE(m.bom);
}

// EF BB is a cut-off three-byte sequence, neither a mark nor valid UTF-8, which leaves only the
// guess. Two bytes say too little to fix an answer, so the test asks only that it be one of the
// candidates.
TEST(DecodificarBytes, TwoMarkBytesAloneAreNoMarkAndGoToTheGuess) {
  const TextoDecodificado r = decodificar_bytes("\xEF\xBB");
  EXPECT_FALSE(r.bom);
  EXPECT_NE(r.codificacao, "UTF-8");
  const auto lista = candidatas_do_palpite();
  const auto escolhida = procurar_rotulo(r.codificacao);
  ASSERT_TRUE(escolhida);
  EXPECT_NE(std::find(lista.begin(), lista.end(), *escolhida), lista.end());
}

// Legacy text: the guess must name the encoding it was written in (or one
// that decodes the same bytes to the same text), decode it without loss, and
// never report a mark.
TEST(DecodificarBytes, GuessesLegacyEncodingsFromTheirText) {
  struct Amostra {
    const char* escrita_em;
    std::vector<std::string> aceitas;  // encodings giving the same text for these bytes
    std::string texto;
  };
  // Shared by four Cyrillic encodings, so nothing but the byte values can tell their samples
  // apart.
  const std::string russo =
      "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация южных губерний.\n";
  const std::string japones =
      "日本語のテキストです。これは検出器の試験のための文章で、漢字とひらがなとカタカナを含みます。\n";
  // Written in both ISO-8859-2 and windows-1250. The two agree on many letters but not on ž, which
  // is BE in the first and 9E in the second, or ś, B6 and 9C; the text needs such letters for the
  // guess to be decidable.
  const std::string centro_europeu =
      "Příliš žluťoučký kůň úpěl ďábelské ódy. Zażółć gęślą jaźń, pchnąć w tę łódź jeża.\n";
  const std::vector<Amostra> amostras = {
      {"windows-1252", {"windows-1252"},
       "A ação do coração é rápida; não há miséria nem pérola, só café e pão.\n"
       "Le cœur a ses raisons que la raison ne connaît point. Où est la bibliothèque?\n"},
      {"windows-1251", {"windows-1251"}, russo},
      {"KOI8-U", {"KOI8-U"}, russo},
      {"IBM866", {"IBM866"}, russo},
      {"ISO-8859-5", {"ISO-8859-5"}, russo},
      {"ISO-8859-7", {"ISO-8859-7", "windows-1253"},
       "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Η γλώσσα μου έδωσαν ελληνική, το σπίτι φτωχικό.\n"},
      {"windows-1255", {"windows-1255"}, "דג סקרן שט בים מאוכזב ולפתע מצא חברה. זהו משפט לבדיקה של זיהוי קידוד.\n"},
      {"ISO-8859-2", {"ISO-8859-2"}, centro_europeu},
      {"windows-1250", {"windows-1250"}, centro_europeu},
      {"windows-1254", {"windows-1254"}, "Pijamalı hasta yağız şoföre çabucak güvendi. Öğrenciler ılık bir gün geçirdi.\n"},
      {"windows-1256", {"windows-1256"}, "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق.\n"},
      {"windows-874", {"windows-874"}, "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน\n"},
      {"Shift_JIS", {"Shift_JIS"}, japones},
      {"EUC-JP", {"EUC-JP"}, japones},
      {"EUC-KR", {"EUC-KR"}, "다람쥐 헌 쳇바퀴에 타고파. 한국어 문장을 인코딩 감지 시험에 사용합니다.\n"},
      {"GBK", {"GBK"}, "我能吞下玻璃而不伤身体。这是一个用于编码检测测试的中文句子。\n"},
      {"Big5", {"Big5"}, "我能吞下玻璃而不傷身體。這是一個用於編碼偵測測試的中文句子。\n"},
  };
  for (const auto& a : amostras) {
    std::string texto;
    // Four copies give the guess more bytes to weigh.
    for (int i = 0; i < 4; ++i) texto += a.texto;
    const Codificado bytes = codificar(texto, a.escrita_em);
    // Stops if a sample holds a character its encoding cannot write; std::get below would throw on
    // the error.
    ASSERT_TRUE(std::holds_alternative<std::string>(bytes)) << a.escrita_em;
    const TextoDecodificado r = decodificar_bytes(std::get<std::string>(bytes));
    EXPECT_NE(std::find(a.aceitas.begin(), a.aceitas.end(), r.codificacao), a.aceitas.end())
        << a.escrita_em << " guessed as " << r.codificacao;
    // Also keeps the accepted list honest: another encoding may be named only if it yields this
    // exact text.
    EXPECT_EQ(r.texto, texto) << a.escrita_em;
    EXPECT_FALSE(r.bom) << a.escrita_em;
    EXPECT_FALSE(r.perda) << a.escrita_em;
  }
}

// One bad byte rules out UTF-8 for the entire buffer. The result is not UTF-8 text with a single
// replacement: the accented letters, too, are read in the guessed encoding.
TEST(DecodificarBytes, CorruptUtf8IsDecodedWholeByTheGuessedEncoding) {
  std::string bytes;
  for (int i = 0; i < 50; ++i) bytes += "Linha com acentuação em UTF-8: coração, pão, café.\n";
  // FF is invalid at any position in UTF-8, so it does not matter whether it lands on a letter or
  // inside a sequence.
  bytes[bytes.size() / 2] = '\xFF';
  const TextoDecodificado r = decodificar_bytes(bytes);
  EXPECT_FALSE(r.bom);
  const auto escolhida = procurar_rotulo(r.codificacao);
  ASSERT_TRUE(escolhida);
  // The guess itself is not pinned; whatever was chosen, text and loss flag must equal a direct
  // decoding with it.
  const Decodificado inteiro = decodificar(bytes, *escolhida);
  EXPECT_EQ(r.texto, inteiro.texto);
  EXPECT_EQ(r.perda, inteiro.perda);
}

TEST(DecodificarBytes, LossFlagFollowsReplacementInTheGuessedEncoding) {
  // Shift_JIS text with a lead byte left dangling at the very end.
  const Codificado bytes = codificar(
      "日本語のテキストです。これは検出器の試験のための文章で、漢字とひらがなとカタカナを含みます。\n"
      "日本語のテキストです。これは検出器の試験のための文章で、漢字とひらがなとカタカナを含みます。\n",
      "Shift_JIS");
  ASSERT_TRUE(std::holds_alternative<std::string>(bytes));
  // 93 is a lead byte, as in 93 FA for 日, and here no trail follows.
  const TextoDecodificado r = decodificar_bytes(std::get<std::string>(bytes) + "\x93");
  // The checks after this one hold only for Shift_JIS; in a single-byte encoding 93 could be an
  // ordinary character.
  ASSERT_EQ(r.codificacao, "Shift_JIS");
  EXPECT_TRUE(r.perda);
  // Looking for the newline just before it shows that the dangling byte gives one replacement and
  // leaves the text ahead of it alone.
  EXPECT_TRUE(r.texto.ends_with("\n" + FFFD));
}

// Empty input is the exception, with no replacement and no loss. Otherwise the length does not
// matter: eight bytes here give a single U+FFFD.
TEST(Decodificar, ReplacementEncodingGivesOneReplacementForAnyInput) {
  EXPECT_EQ(decodificar("", Codificacao::replacement).texto, "");
  EXPECT_FALSE(decodificar("", Codificacao::replacement).perda);
  const Decodificado r = decodificar("\x1B$)C\x0E" "abc", Codificacao::replacement);
  EXPECT_EQ(r.texto, FFFD);
  EXPECT_TRUE(r.perda);
}

// An unpaired surrogate costs one replacement and must not swallow what follows: after the lead
// D83D, the unit 0041 is still read as "A", and a second lead can still pair with its trail. A
// lead followed by half a unit counts as one error, not two.
TEST(Decodificar, Utf16UnpairedSurrogates) {
  struct C {
    const char* nome;
    std::string le;  // little-endian bytes
    std::string texto;
  };
  const std::vector<C> casos = {
      {"pair", "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"lone trail", "\x00\xDE" "A\0"s, FFFD + "A"},
      {"lead then BMP unit keeps the unit", "\x3D\xD8" "A\0"s, FFFD + "A"},
      {"lead then lead then trail", "\x3D\xD8\x3D\xD8\x00\xDE"s, FFFD + "\xF0\x9F\x98\x80"},
      {"lead at the end", "A\0\x3D\xD8"s, "A" + FFFD},
      {"lead then odd byte is one error", "\x3D\xD8\x00"s, FFFD},
      {"odd byte alone", "\x41"s, FFFD},
  };
  for (const auto& c : casos) {
    const Decodificado le = decodificar(c.le, Codificacao::utf_16le);
    EXPECT_EQ(le.texto, c.texto) << c.nome;
    // The loss flag must be set exactly when the expected text holds a replacement.
    EXPECT_TRUE(le.perda == (c.texto.find(FFFD) != std::string::npos)) << c.nome;
    std::string be = c.le;
    // Swaps each pair to get the big-endian form. With an odd length the last byte has no partner
    // and stays in place, so it remains a dangling byte in both orders.
    for (std::size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
    EXPECT_EQ(decodificar(be, Codificacao::utf_16be).texto, c.texto) << c.nome << " (BE)";
  }
}

// The decoder's choice, found without decoding, is the one decodificar_bytes
// makes; and "the bytes are the text" only where its text is those bytes.
TEST(IdentificarBytes, AgreesWithTheWholeDecoding) {
  std::string frances;
  // Each accent byte is followed by ASCII, which is never valid UTF-8, so this buffer gets past
  // the UTF-8 check and reaches the guess.
  for (int i = 0; i < 30; ++i) frances += "L'\xE9t\xE9 \xE0 Gen\xE8ve, for\xEAt et rivi\xE8re: tr\xE8s chaud.\n";
  const std::vector<std::pair<const char*, std::string>> casos = {
      {"empty", ""},
      {"ascii", "abc\r\ndef\n"},
      {"valid UTF-8", "ol\xC3\xA1 \xE2\x82\xAC\n"},
      {"UTF-8 mark, valid", "\xEF\xBB\xBFol\xC3\xA1"},
      {"UTF-8 mark, ill-formed", "\xEF\xBB\xBFol\xE1"},
      {"UTF-8 mark alone", "\xEF\xBB\xBF"},
      {"UTF-16LE mark", "\xFF\xFEo\0l\0"s},
      {"UTF-16BE mark, odd length", "\xFE\xFF\0o\0"s},
      {"windows-1252 text", frances},
      {"encoded surrogate", "a\xED\xA0\x80z"},
  };
  // "Encoded surrogate" is ED A0 80, the three-byte form of D800. UTF-8 forbids it, so both
  // functions must turn to the guess there.
  for (const auto& [nome, bytes] : casos) {
    const Origem o = identificar_bytes(bytes);
    const TextoDecodificado d = decodificar_bytes(bytes);
    EXPECT_EQ(nome_canonico(o.codificacao), d.codificacao) << nome;
    // marca is the length of the mark in bytes, and zero means there was none.
    EXPECT_EQ(o.marca > 0, d.bom) << nome;
    // Needs all three conditions. The ill-formed text after a UTF-8 mark names UTF-8 but has a
    // loss, and UTF-16 text has to be converted, so in both cases the bytes cannot be used as they
    // stand.
    EXPECT_EQ(o.texto_sao_os_bytes, !d.perda && o.codificacao == Codificacao::utf_8 && d.texto == bytes.substr(o.marca))
        << nome;
  }
}

// The index-only answer is what decoding, encoding again and comparing
// gives, for every single-byte encoding: each byte alone, all of them in one
// buffer, and high bytes between runs of ASCII long enough for the eight-byte
// skip.
TEST(IdaEVoltaUmByte, AnswersWhatTheWholeRoundTripGives) {
  // The slow reference answer. Loss is decided first, without trying to encode; a text that
  // decodes well but is then refused, or comes back as other bytes, counts as different.
  auto pela_volta_inteira = [](const std::string& bytes, Codificacao c) {
    const Decodificado d = decodificar(bytes, c);
    if (d.perda) return Volta::perda;
    const Codificado e = codificar(d.texto, c);
    const auto* b = std::get_if<std::string>(&e);
    return b && *b == bytes ? Volta::igual : Volta::diferente;
  };
  for (const Codificacao c : todas_as_codificacoes()) {
    if (!de_um_byte(c) && c != Codificacao::x_user_defined) continue;
    std::vector<std::string> entradas = {"", "only ascii, more than eight bytes\r\n"};
    std::string todos, espalhados;
    for (int b = 0; b < 256; ++b) {
      const std::string um(1, static_cast<char>(b));
      entradas.push_back(um);
      todos += um;
      // Twelve bytes a step, so the tested byte falls at offsets 2 and 6 of an eight-byte block in
      // turn, with eleven ASCII bytes between one and the next.
      espalhados += "abcdefghij" + um + "\n";
    }
    entradas.push_back(todos);
    entradas.push_back(espalhados);
    // 260 inputs per encoding: the empty and the ASCII one, 256 single bytes and the two long
    // buffers. If any byte is unassigned, both long buffers must answer loss, however many good
    // bytes come before it.
    for (const std::string& bytes : entradas) {
      EXPECT_EQ(ida_e_volta_um_byte(bytes, c), pela_volta_inteira(bytes, c))
          << nome_canonico(c) << " on " << bytes.size() << " bytes starting " << static_cast<int>(bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0]));
    }
  }
}

}  // namespace
