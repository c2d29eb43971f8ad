/*
 * Tests the opening of web links from the page, and the log shortening and blank trimming beside
 * it. The fixture replaces the clock, the log and the browser with members, so a test moves time
 * by hand and then looks at what was opened and logged. The tests settle which addresses are
 * refused, in what words, and which attempts use up one of the eight turns allowed in ten seconds.
 */
#include "lib/abrir_externo.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "erro_de.hpp"

namespace {

using lib::AberturaExterna;
using namespace std::chrono_literals;

const std::string SO_WEB = "Só http e https são abertos no navegador.";
const std::string COMPRIDO = "Link comprido demais para abrir no navegador.";
const std::string FREQUENCIA = "Muitos links abertos de uma vez. Espere alguns segundos.";

class AbrirExterno : public testing::Test {
 protected:
  // Starting at one hour leaves room for the test that moves the clock back by an hour without
  // going below zero.
  AberturaExterna::Instante agora{std::chrono::hours(1)};
  std::vector<std::string> log;
  std::vector<std::string> abertos;
  std::optional<std::string> erro_do_abridor;

  // Both functions capture the fixture and not a value, so a change to agora takes effect at the
  // next call.
  AberturaExterna abertura{[this] { return agora; },
                           [this](std::string_view linha) { log.emplace_back(linha); }};
  AberturaExterna::Abridor abridor = [this](const std::string& url) -> platform::Feito {
    // Recorded before the failure is answered, so abertos counts attempts, including those the
    // browser refused.
    abertos.push_back(url);
    if (erro_do_abridor) return platform::falha(*erro_do_abridor);
    return {};
  };

  std::optional<std::string> abrir(std::string_view url) { return erro_de(abertura.abrir(url, abridor)); }
};

// The blanks cut include the no-break space, the ideographic space and the line separator, not
// just ASCII ones. The scheme matches in capitals, yet the address reaches the browser as typed.
TEST_F(AbrirExterno, TrimsUnicodeBlanksAndKeepsLetterCase) {
  EXPECT_EQ(abrir(" \t\u00a0\u3000HTTPS://Exemplo.COM/A?b=C \u2028\n"), std::nullopt);
  ASSERT_EQ(abertos.size(), 1u);
  EXPECT_EQ(abertos[0], "HTTPS://Exemplo.COM/A?b=C");
  EXPECT_EQ(log, std::vector<std::string>{"[saida] navegador: HTTPS://Exemplo.COM/A?b=C"});
}

// Silent here means that nothing is logged; the caller still gets the error text. The list has
// near misses too, such as a single slash, a longer scheme and an address with no scheme.
TEST_F(AbrirExterno, OtherSchemesFailSilently) {
  for (const char* url : {"mailto:a@b.c", "file:///etc/passwd", "http:/exemplo.com", "", "   \u00a0 ",
                          "javascript:alert(1)", "httpx://a", "ftp://a", "\u0130ttp://a", "//exemplo.com"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(abrir(url), SO_WEB);
  }
  EXPECT_TRUE(abertos.empty());
  EXPECT_TRUE(log.empty());
  // Scheme refusals take no turn: eight openings still pass.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(abrir("http://a"), std::nullopt);
}

TEST_F(AbrirExterno, LengthLimitIsInBytesOfTheTrimmedAddress) {
  const std::string base = "https://e.com/";
  // The base has 14 bytes, so 4082 letters bring it to exactly 4096. The four blanks around it in
  // the next call would make 4100, which passes because the limit is applied after trimming.
  const std::string de_4096 = base + std::string(4096 - base.size(), 'a');
  // This opening takes one of the eight turns, which is why the loop at the end makes seven more
  // and not eight.
  EXPECT_EQ(abrir("  " + de_4096 + "  "), std::nullopt);
  EXPECT_EQ(abertos.back(), de_4096);

  log.clear();
  const std::string de_4097 = de_4096 + "b";
  EXPECT_EQ(abrir(de_4097), COMPRIDO);
  EXPECT_EQ(abertos.size(), 1u);
  EXPECT_EQ(log, std::vector<std::string>{"[saida] recusada por tamanho (4097 bytes): " + de_4097.substr(0, 200) +
                                           "… (4097 bytes no total)"});

  // 2045 two-byte characters after the scheme: 4097 bytes, far fewer characters.
  EXPECT_EQ(abrir("http://" + [] {
              std::string s;
              for (int i = 0; i < 2045; ++i) s += "é";
              return s;
            }()),
            COMPRIDO);
  // Refused by size: no turn taken.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(abrir("http://a"), std::nullopt);
}

// The openings happen at 0, 1, up to 7 seconds, and the clock then stands at 8. Had a refusal
// taken a turn, the later openings would be refused as well.
TEST_F(AbrirExterno, EightPerTenSecondsRefusalsNotCounted) {
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(abrir("http://a/" + std::to_string(i)), std::nullopt);
    agora += 1s;
  }
  // Now 8 s after the first; all eight are younger than 10 s.
  log.clear();
  EXPECT_EQ(abrir("http://a/9"), FREQUENCIA);
  EXPECT_EQ(log, std::vector<std::string>{"[saida] recusada por frequência: http://a/9"});
  // Now 9.999 s after the first opening, one millisecond short of the time at which it stops
  // counting.
  agora += 1999ms;
  EXPECT_EQ(abrir("http://a/9"), FREQUENCIA);
  EXPECT_EQ(abertos.size(), 8u);

  // Exactly 10 s after the first, it has aged out; the refusals left no trace.
  agora += 1ms;
  EXPECT_EQ(abrir("http://a/10"), std::nullopt);
  // The openings from 1 s to 7 s and the one just made at 10 s fill the eight turns again. A
  // second later the one from 1 s has aged out in its turn.
  EXPECT_EQ(abrir("http://a/11"), FREQUENCIA);
  agora += 1s;
  EXPECT_EQ(abrir("http://a/11"), std::nullopt);
  EXPECT_EQ(abertos.size(), 10u);
}

// The turn is taken and the log line written whether or not the browser opens, so eight failures
// block the ninth attempt even after the browser recovers.
TEST_F(AbrirExterno, FailedOpeningStaysCountedAndLogged) {
  erro_do_abridor = "sem navegador";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(abrir("http://a"), "sem navegador");
  EXPECT_EQ(log.size(), 8u);
  EXPECT_EQ(log.back(), "[saida] navegador: http://a");
  erro_do_abridor.reset();
  EXPECT_EQ(abrir("http://a"), FREQUENCIA);
  EXPECT_EQ(abertos.size(), 8u);
}

TEST_F(AbrirExterno, ClockGoingNowhereKeepsEveryInstant) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(abrir("http://a"), std::nullopt);
  // The clock falls from one hour to zero, which leaves the eight recorded instants an hour in the
  // future.
  agora -= 1h;  // an instant later than now is not aged out
  EXPECT_EQ(abrir("http://a"), FREQUENCIA);
}

// The browser gets the address unchanged, while the log gets the line break and the escape
// character in written form, so one address cannot pass for two log lines.
TEST_F(AbrirExterno, ControlCharactersInsideTheAddressAreEscapedInTheLog) {
  EXPECT_EQ(abrir("http://a/\n[saida] forjada\x1b[2J"), std::nullopt);
  EXPECT_EQ(abertos.back(), "http://a/\n[saida] forjada\x1b[2J");
  EXPECT_EQ(log.back(), "[saida] navegador: http://a/\\n[saida] forjada\\x1b[2J");
}

// The cut falls after 200 characters, but the note gives the full size in bytes. The last case has
// 200 letters of two bytes and one emoji of four, hence 404; without the emoji, the 400 bytes stay
// whole.
TEST(EncurtarParaLog, CountsCharactersNotBytes) {
  const std::string ascii_300 = "http://" + std::string(293, 'x');
  EXPECT_EQ(lib::encurtar_para_log(ascii_300), ascii_300.substr(0, 200) + "… (300 bytes no total)");

  const std::string ascii_200 = ascii_300.substr(0, 200);
  EXPECT_EQ(lib::encurtar_para_log(ascii_200), ascii_200);

  std::string acentos_200, acentos_201;
  for (int i = 0; i < 200; ++i) acentos_200 += "ã";
  acentos_201 = acentos_200 + "🙂";
  EXPECT_EQ(lib::encurtar_para_log(acentos_200), acentos_200);
  EXPECT_EQ(lib::encurtar_para_log(acentos_201), acentos_200 + "… (404 bytes no total)");
}

TEST(AparaEspacos, EveryWhiteSpaceCharacterAndNothingElse) {
  struct Caso {
    std::string entrada, saida;
  };
  // The lone 0xC2 is the first byte of the two-byte form of U+0085 and U+00A0; without its second
  // byte it must be kept, not taken for a blank.
  const Caso casos[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000x\u3000", "x"},
      {" a b ", "a b"},
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not White_Space
      {"\xff x \xff", "\xff x \xff"},      // a stray byte is never blank
      {"\xc2", "\xc2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(lib::aparar_espacos(c.entrada), c.saida);
  }
}

}  // namespace
