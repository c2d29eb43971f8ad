// The margin boxes' texts: page numbers filled in, control characters
// replaced.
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
  };
  for (const Caso& c : casos) EXPECT_EQ(framework::sem_controles(c.linha), c.esperado) << c.linha;
}

}  // namespace
