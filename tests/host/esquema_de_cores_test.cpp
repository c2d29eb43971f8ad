// Whether the desktop asks for dark windows, from what GTK and the settings
// portal say.
#include <gtest/gtest.h>

#include "framework/esquema_de_cores.hpp"

namespace {

using framework::SinaisDoEsquema;

// A name counts as dark when a whole dash-separated part after the first is "dark" or "Dark".
// "Mint-Y-Dark-Aqua" passes on its third part, "Arc-Darker" fails because the part only starts
// that way, and "Dark" fails because it has no earlier part. "-dark" passes since its first part
// is empty.
TEST(EsquemaDeCores, ThemeNamesWithADarkPartAreDark) {
  const std::pair<const char*, bool> casos[] = {
      {"Adwaita-dark", true}, {"Arc-Dark", true},      {"Mint-Y-Dark-Aqua", true}, {"Yaru-dark", true},
      {"Adwaita", false},     {"Arc-Darker", false},   {"Dark", false},            {"Darkness", false},
      {"HighContrast", false}, {"", false},            {"Adwaita-", false},        {"-dark", true},
  };
  for (const auto& [nome, escuro] : casos) EXPECT_EQ(framework::tema_escuro(nome), escuro) << nome;
}

TEST(EsquemaDeCores, DarkWhereverTheDesktopSaysDark) {
  struct Caso {
    const char* nome;
    // Filled by position: the GTK_THEME variable, the theme name from the settings, GTK's dark
    // preference, and the portal's value, where 0 is no preference, 1 dark and 2 light.
    SinaisDoEsquema s;
    bool escuro;
  };
  // Rows mostly change one signal from the plain theme. Where signals disagree, a portal value of
  // 1 wins over a light GTK_THEME, while 2 does not undo a dark GTK.
  const Caso casos[] = {
      {"nothing said", {}, false},
      {"plain theme", {std::nullopt, "Adwaita", false, std::nullopt}, false},
      {"GTK's dark preference", {std::nullopt, "Adwaita", true, std::nullopt}, true},
      {"theme named dark", {std::nullopt, "Adwaita-dark", false, std::nullopt}, true},
      {"GTK_THEME variant", {"Adwaita:dark", "Adwaita", false, std::nullopt}, true},
      {"GTK_THEME named dark", {"Arc-Dark", "Adwaita", false, std::nullopt}, true},
      // GTK takes the variable instead of both settings, as this does.
      {"GTK_THEME light over dark settings", {"Adwaita", "Adwaita-dark", true, std::nullopt}, false},
      {"GTK_THEME light variant", {"Adwaita:light", "Adwaita", true, std::nullopt}, false},
      {"empty GTK_THEME is unset", {"", "Adwaita", true, std::nullopt}, true},
      {"portal prefers dark", {std::nullopt, "Adwaita", false, 1u}, true},
      {"portal prefers dark over GTK_THEME", {"Adwaita", "Adwaita", false, 1u}, true},
      {"portal without preference", {std::nullopt, "Adwaita", false, 0u}, false},
      {"portal prefers light", {std::nullopt, "Adwaita", false, 2u}, false},
      // The menus GTK draws are dark then: the page is not left light.
      {"portal prefers light beside a dark GTK", {std::nullopt, "Adwaita", true, 2u}, true},
      {"portal's unknown value", {std::nullopt, "Adwaita", false, 7u}, false},
  };
  // The row name is printed on failure, since the loop gives every row the same source line.
  for (const auto& c : casos) EXPECT_EQ(framework::esquema_escuro(c.s), c.escuro) << c.nome;
}

}  // namespace
