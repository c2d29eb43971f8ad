#include "platform/idioma.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::primeiro_idioma_eh_portugues;

TEST(Idioma, OnlyTheFirstNonEmptyNameCounts) {
  struct Caso {
    std::vector<std::string> nomes;
    bool portugues;
  };
  const Caso casos[] = {
      {{"pt_BR.UTF-8", "pt_BR", "pt", "C"}, true},
      {{"pt-PT"}, true},
      {{"PT-BR"}, true},
      {{"Pt"}, true},
      {{"pt"}, true},
      {{"", "pt_BR"}, true},
      {{"en_US.UTF-8", "pt_BR"}, false},
      {{"p"}, false},
      {{"P"}, false},
      {{}, false},
      {{"", ""}, false},
      {{"C"}, false},
      {{"POSIX"}, false},
      {{"ptx"}, true},  // the rule is the prefix only
      {{"es"}, false},
  };
  for (const auto& c : casos) {
    std::string rotulo;
    for (const auto& n : c.nomes) rotulo += "[" + n + "]";
    SCOPED_TRACE(rotulo);
    EXPECT_EQ(primeiro_idioma_eh_portugues(c.nomes), c.portugues);
  }
}

// The system query follows the environment on every call.
TEST(Idioma, FollowsTheEnvironmentEachCall) {
  const char* antigo = std::getenv("LANGUAGE");
  const std::string guardado = antigo ? antigo : "";
  setenv("LANGUAGE", "pt_BR:en", 1);
  EXPECT_TRUE(platform::idioma_eh_portugues());
  setenv("LANGUAGE", "en_US:pt_BR", 1);
  EXPECT_FALSE(platform::idioma_eh_portugues());
  if (antigo) setenv("LANGUAGE", guardado.c_str(), 1);
  else unsetenv("LANGUAGE");
}

}  // namespace
