// The margin boxes' texts: page numbers filled in, control and
// bidirectional characters replaced, long lines cut.
#include "framework/margens.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Margens, PageNumbersAreFilledInOnePass) {
  struct Caso {
    const char* modelo;
    int n, total;
    const char* esperado;
  };
  const Caso casos[] = {
      {"Page {n} of {total}", 3, 12, "Page 3 of 12"},
      {"Página {n} de {total}", 1, 1, "Página 1 de 1"},
      {"{total}/{n}{n}", 2, 9, "9/22"},
      // A placeholder cut or misspelt stays as written.
      {"{n {tot} {N} {total", 4, 5, "{n {tot} {N} {total"},
      {"", 1, 2, ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(framework::numerar(c.modelo, c.n, c.total), c.esperado) << c.modelo;
}

TEST(Margens, ControlCharactersPrintAsTheReplacementCharacter) {
  struct Caso {
    std::string linha, esperado;
  };
  const Caso casos[] = {
      {"a\"b\\c.md", "a\"b\\c.md"},
      {"a\nb\tc\rd\x01\x1f\x7f", "a\uFFFDb\uFFFDc\uFFFDd\uFFFD\uFFFD\uFFFD"},
      {std::string("x\0y", 3), "x\uFFFDy"},
      {"a\u0080b\u009Fc\u00A0ação ✓", "a\uFFFDb\uFFFDc\u00A0ação ✓"},
      // A right-to-left override would print the rest of the name backwards;
      // the separators would break the line.
      {"relatorio\u202Efdp.exe", "relatorio\uFFFDfdp.exe"},
      {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069x", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDx"},
      {"a\u2028b\u2029c", "a\uFFFDb\uFFFDc"},
      // Marks and other text stay: a Hebrew name reads as it should.
      {"\u200F\u05E9\u05DC\u05D5\u05DD.md\u200E \u2026", "\u200F\u05E9\u05DC\u05D5\u05DD.md\u200E \u2026"},
      // Bytes that are not UTF-8 cannot reach the text face as they are.
      {"a\xFF" "b\xC3", "a\uFFFDb\uFFFD"},
  };
  for (const Caso& c : casos) EXPECT_EQ(framework::sem_controles(c.linha), c.esperado) << c.linha;
}

TEST(Margens, ALongLineIsCutBetweenCharactersOnceForEveryPage) {
  struct Caso {
    std::string linha;
    std::size_t maximo;
    std::string esperado;
  };
  const Caso casos[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef\u2026"},
      {"ação✓🙂x", 5, "ação✓\u2026"},
      {"ação✓🙂x", 6, "ação✓🙂\u2026"},
      {"", 0, ""},
      {"a", 0, "\u2026"},
  };
  for (const Caso& c : casos) EXPECT_EQ(framework::encurtar(c.linha, c.maximo), c.esperado) << c.linha;

  // A 20 KB path keeps far more than any paper holds, and no more.
  std::string caminho;
  while (caminho.size() < 20000) caminho += "/pasta";
  const std::string pronta = framework::linha_para_o_papel(caminho + "\u202E.md");
  EXPECT_EQ(pronta, caminho.substr(0, framework::MAXIMO_DA_LINHA) + "\u2026");
  EXPECT_EQ(framework::linha_para_o_papel("\u202Efdp.exe"), "\uFFFDfdp.exe");
  // A path keeps its last component for the paper to show; its folders are
  // cut apart.
  EXPECT_EQ(framework::linha_para_o_papel(caminho + "/fim.md", true),
            caminho.substr(0, framework::MAXIMO_DA_LINHA) + "\u2026/fim.md");
  EXPECT_EQ(framework::linha_para_o_papel("/a/b\u202E/c.md", true), "/a/b\uFFFD/c.md");
  const std::string nome_longo(1500, 'x');
  EXPECT_EQ(framework::linha_para_o_papel("/a/" + nome_longo, true),
            "/a/" + nome_longo.substr(0, framework::MAXIMO_DA_LINHA - 1) + "\u2026");
}

}  // namespace
