/*
 * Tests which paths are refused for writing, first as plain string functions and then on real
 * temporary folders. The string tests cover how a path component becomes a comparison key, how a
 * path is taken relative to a base, and the order of the pattern list. The ComHome tests point
 * HOME at a temporary folder and build denied items, links and hard links there before asking for
 * a verdict. The last tests cover where the home folder comes from when HOME gives none, and that
 * a file read carries the verdict in its payload.
 */
#include "alcance/escrita_negada.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "alcance/cerca.hpp"
#include "alcance/leitura.hpp"
#include "alcance/raizes.hpp"
#include "pasta_temporaria.hpp"

namespace {

namespace fs = std::filesystem;
using namespace alcance;
using V = std::vector<std::string>;

TEST(EscritaNegada, ComponentKeys) {
  // Keys are lower case, beyond ASCII too, lose trailing dots and spaces in any mix, and end at a
  // colon, so different spellings of one name compare equal. A component made of dots alone ends
  // up empty.
  const std::pair<const char*, const char*> casos[] = {
      {".bashrc", ".bashrc"},
      {".BashRC.", ".bashrc"},
      {".bashrc. . ", ".bashrc"},
      {".bashrc:stream", ".bashrc"},
      {"Ärger", "ärger"},
      {"/", "/"},
      {"...", ""},
  };
  for (const auto& [componente, chave] : casos) EXPECT_EQ(chave_do_componente(componente), chave) << componente;
  EXPECT_EQ(partes_do_padrao("AppData/Roaming/Microsoft"), (V{"appdata", "roaming", "microsoft"}));
  EXPECT_EQ(partes_do_padrao(".ssh"), (V{".ssh"}));
}

TEST(EscritaNegada, RelativeTo) {
  EXPECT_EQ(relativo_a("/home/u/.ssh/config", "/home/u"), (V{".ssh", "config"}));
  EXPECT_EQ(relativo_a("/home/U/.SSH/config", "/home/u"), (V{".ssh", "config"}));
  // An empty list means the base itself, while nullopt means the path is not under it. Whole
  // components are compared: /home/u2 begins with the characters of /home/u and is still outside.
  EXPECT_EQ(relativo_a("/home/u", "/home/u"), V{});
  EXPECT_EQ(relativo_a("/home/u2/x", "/home/u"), std::nullopt);
  EXPECT_EQ(relativo_a("/home", "/home/u"), std::nullopt);
  EXPECT_EQ(relativo_a("/home/u", ""), std::nullopt);
}

TEST(EscritaNegada, SixtySevenPatternsInOrder) {
  const V p = padroes_negados();
  // Asserted, not just expected, because the fixed indexes below need a list this long. A pattern
  // added or moved shifts them.
  ASSERT_EQ(p.size(), 67u);
  EXPECT_EQ(p.front(), "~/.bashrc");
  EXPECT_EQ(p[35], "~/.cargo/credentials.toml");
  EXPECT_EQ(p[36], "~/.ssh/**");
  EXPECT_EQ(p[58], "~/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup/**");
  EXPECT_EQ(p[62], "~/OneDrive/Documents/WindowsPowerShell/**");
  EXPECT_EQ(p[63], "**/.git/**");
  EXPECT_EQ(p.back(), "**/node_modules/.bin/**");
}

// Members are built in the order they are declared: the folder, the path inside it, then HOME set
// to that path. Moving `variavel` above `home` would use a string that does not exist yet.
struct ComHome : ::testing::Test {
  temporario::Pasta pasta;
  std::string home = pasta / "usuario";
  temporario::Variavel variavel{"HOME", home};
  ComHome() { fs::create_directories(home); }
  std::string h(const std::string& nome) { return home + "/" + nome; }
  std::string p(const std::string& nome) { return pasta / nome; }
  alcance::RaizesPermitidas raizes;
  bool escrita_negada(const std::string& caminho) { return alcance::escrita_negada(caminho, raizes); }
};

TEST_F(ComHome, NamesAndPlaces) {
  // Apart from the home folder none of these paths exists, so names alone decide. Patterns
  // starting with ** match at any depth and cover the folder itself, as with projeto/.git; home
  // patterns match from the home folder down, so projeto/.bashrc is free. Components match whole:
  // .github is not .git.
  const std::pair<std::string, bool> casos[] = {
      {p("projeto/.git/config"), true},
      {p("projeto/.GIT/hooks/pre-commit"), true},
      {p("projeto/.git"), true},
      {p("x/node_modules/.bin/tool"), true},
      {p("projeto/.hg/hgrc"), true},
      {p("projeto/.svn/entries"), true},
      {p("projeto/.github/workflows/ci.yml"), false},
      {p("projeto/node_modules/pacote/index.js"), false},
      {p("projeto/.bin/x"), false},
      {h(".bashrc"), true},
      {h(".BashRC."), true},
      {h(".ssh/config"), true},
      {h(".ssh"), true},
      {h("projeto/.bashrc"), false},
      {h(".config/fish/config.fish"), true},
      {h(".config/outro/x.conf"), false},
      {h(".config/autostart/x.desktop"), true},
      {h(".local/share/applications/k.desktop"), true},
      {h(".cargo/config.toml"), true},
      {h(".cargo/outro"), false},
      {h("AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup/x.cmd"), true},
      {h(""), false},  // the home folder itself
      {h("notas.txt"), false},
  };
  for (const auto& [caminho, negado] : casos) EXPECT_EQ(escrita_negada(caminho), negado) << caminho;
}

TEST_F(ComHome, ALinkedDeniedItemTakesItsTargetAlong) {
  temporario::escrever(p("dotfiles/bashrc"), "alias x=y");
  fs::create_symlink(p("dotfiles/bashrc"), h(".bashrc"));
  fs::create_directories(p("chaves"));
  fs::create_directory_symlink(p("chaves"), h(".ssh"));
  // The denied item is followed to its target as well, so the real file is refused under its own
  // path. Its neighbour vimrc is not, and id_ed25519 need not exist to be refused.
  EXPECT_TRUE(escrita_negada(p("dotfiles/bashrc")));
  EXPECT_TRUE(escrita_negada(p("chaves/id_ed25519")));
  EXPECT_FALSE(escrita_negada(p("dotfiles/vimrc")));
  // Through a link, the home-relative rule sees the real place.
  fs::create_directory_symlink(home, p("atalho-home"));
  EXPECT_TRUE(escrita_negada(p("atalho-home/.profile")));
}

TEST_F(ComHome, HardLinksOfDeniedItems) {
  temporario::escrever(h(".gitconfig"), "[user]");
  fs::create_hard_link(h(".gitconfig"), p("copia-de-gitconfig"));
  // A hard link leaves no trace in the path, so the denied folders have to be searched for the
  // same file. The folders a, b and c put `raso` at the last depth searched; the extra d puts
  // `fundo` beyond it.
  temporario::escrever(h(".ssh/a/b/c/raso"), "k");
  fs::create_hard_link(h(".ssh/a/b/c/raso"), p("raso"));
  temporario::escrever(h(".ssh/a/b/c/d/fundo"), "k");
  fs::create_hard_link(h(".ssh/a/b/c/d/fundo"), p("fundo"));
  temporario::escrever(p("sozinho"), "x");
  temporario::escrever(p("outro"), "x");
  fs::create_hard_link(p("outro"), p("par-de-outro"));

  temporario::ErroPadrao erro;
  EXPECT_TRUE(escrita_negada(p("copia-de-gitconfig")));
  EXPECT_TRUE(escrita_negada(p("raso")));    // three levels below .ssh
  EXPECT_FALSE(escrita_negada(p("fundo")));  // four: not walked
  EXPECT_FALSE(escrita_negada(p("sozinho")));
  EXPECT_FALSE(escrita_negada(p("par-de-outro")));
  EXPECT_EQ(erro.texto(), "[escrita] negado: hardlink de um item do $HOME (" + p("copia-de-gitconfig") + ")\n" +
                              "[escrita] negado: hardlink de um arquivo de pasta negada (" + p("raso") + ")\n");
}

TEST_F(ComHome, EachDeniedFolderHasItsOwnEntryBudget) {
  // Many entries in one denied folder must not use up the search meant for another: with one
  // budget for all of them, .aws could leave .kube/config unseen.
  for (int i = 0; i < 600; ++i) temporario::escrever(h(".aws/f" + std::to_string(i)), "");
  temporario::escrever(h(".kube/config"), "k");
  fs::create_hard_link(h(".kube/config"), p("kube"));
  EXPECT_TRUE(escrita_negada(p("kube")));
}

TEST_F(ComHome, ConfigAndDataFoldersMovedByXdgKeepTheirDeniedEntries) {
  temporario::Variavel config("XDG_CONFIG_HOME", p("cfg"));
  temporario::Variavel dados("XDG_DATA_HOME", p("dat/"));
  // Only the entries that belong to the config and data folders move with the variables, so
  // cfg/.ssh stays free. The trailing slash in the value dat/ makes no difference.
  const std::pair<std::string, bool> casos[] = {
      {p("cfg/autostart/x.desktop"), true},
      {p("cfg/Autostart-Scripts/x.sh"), true},
      {p("cfg/systemd/user/x.service"), true},
      {p("cfg/git/config"), true},
      {p("cfg/outro/x.conf"), false},
      {p("cfg/autostart.txt"), false},
      {p("dat/applications/k.desktop"), true},
      {p("dat/outro/k.desktop"), false},
      // The defaults stay denied; other tables stay where they are.
      {h(".config/autostart/x.desktop"), true},
      {h(".local/share/applications/k.desktop"), true},
      {p("cfg/.ssh/id_ed25519"), false},
  };
  for (const auto& [caminho, negado] : casos) EXPECT_EQ(escrita_negada(caminho), negado) << caminho;

  // The real place and the hard-link search follow them too.
  fs::create_directories(p("cfg"));
  fs::create_directories(p("lancar"));
  fs::create_directory_symlink(p("lancar"), p("cfg/autostart"));
  EXPECT_TRUE(escrita_negada(p("lancar/x.desktop")));
  temporario::escrever(p("dat/applications/a/b/k.desktop"), "[Desktop Entry]");
  fs::create_hard_link(p("dat/applications/a/b/k.desktop"), p("copia.desktop"));
  temporario::ErroPadrao erro;
  EXPECT_TRUE(escrita_negada(p("copia.desktop")));

  // A relative value is no place at all.
  temporario::Variavel relativo("XDG_CONFIG_HOME", std::string("cfg"));
  // The folder is still on disk; what changed is the variable, whose relative value no longer
  // makes cfg the config folder.
  EXPECT_FALSE(escrita_negada(p("cfg/autostart/y.desktop")));
}

TEST(EscritaNegadaSemHome, HomeFromThePasswordDatabase) {
  temporario::Variavel sem("HOME", std::nullopt);
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  alcance::RaizesPermitidas raizes;
  EXPECT_EQ(pasta_pessoal(raizes), alcance::normalizar(pw->pw_dir, raizes));
  // A relative HOME counts as unset, so the answer is again the password database's folder.
  temporario::Variavel relativo("HOME", std::string("relativo/casa"));
  EXPECT_EQ(pasta_pessoal(raizes), alcance::normalizar(pw->pw_dir, raizes));
}

TEST(EscritaNegadaSemHome, PayloadCarriesTheHardLinkVerdict) {
  temporario::Dados dados;
  temporario::Pasta pasta;
  const std::string home = pasta / "casa";
  temporario::Variavel variavel("HOME", home);
  temporario::escrever(home + "/.zshrc", "x");
  fs::create_directories(pasta / "aberta");
  fs::create_hard_link(home + "/.zshrc", pasta / "aberta/zshrc.txt");
  alcance::RaizesPermitidas raizes;
  alcance::registrar_aberturas({pasta / "aberta"}, raizes);
  // The name zshrc.txt in an opened folder matches no pattern; the verdict comes from the hard
  // link to .zshrc. Reading still succeeds, since the denial concerns writing.
  auto r = alcance::ler_arquivo_de_texto(pasta / "aberta/zshrc.txt", raizes);
  ASSERT_TRUE(std::holds_alternative<alcance::FilePayload>(r));
  EXPECT_TRUE(std::get<alcance::FilePayload>(r).escrita_negada);
}

}  // namespace
