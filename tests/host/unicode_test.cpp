#include "alcance/unicode.hpp"

#include <gtest/gtest.h>

namespace {

using namespace alcance;

TEST(Unicode, FullLowerCaseWithTheFinalSigma) {
  const std::pair<const char*, const char*> casos[] = {
      {"README.MD", "readme.md"},
      {"ÀÉÎÕÜ Ç", "àéîõü ç"},
      {"ΣΟΦΟΣ", "σοφος"},                // final only at the end of a word
      {"ΣΟΦΟΣ.txt", "σοφοσ.txt"},        // the dot is looked through: a letter follows
      {"Σ", "σ"},                        // nothing cased before it
      {"ΑΣ'Β", "ασ'β"},                  // a letter follows past the apostrophe
      {"İstanbul", "i\xCC\x87stanbul"},  // the one mapping that grows
      {"ǅ", "ǆ"},
      {"ẞ", "ß"},
      {"a\xFF"
       "B",
       "a\xEF\xBF\xBD"
       "b"},
      {"", ""},
  };
  for (const auto& [entrada, saida] : casos) EXPECT_EQ(minusculas(entrada), saida) << entrada;
}

TEST(Unicode, CompositionAndBlankEnds) {
  EXPECT_EQ(composto("ac\xCC\xA7"
                     "a\xCC\x83o"),
            "a\xC3\xA7\xC3\xA3o");
  EXPECT_EQ(composto("plain"), "plain");
  EXPECT_EQ(sem_espacos_nas_pontas(" \t\xC2\xA0x y\xE3\x80\x80\n"), "x y");
  EXPECT_EQ(sem_espacos_nas_pontas(" \xE2\x80\x83 "), "");
  EXPECT_EQ(sem_espacos_nas_pontas("\xFF "), "\xFF");
}

}  // namespace
