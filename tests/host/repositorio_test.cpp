/*
 * Checks the search for the repository that holds a path: it starts at the parent folder, climbs
 * to the nearest folder with a .git entry, and gives up after a fixed number of folders. Links on
 * the way are resolved first. Each test builds its own tree in the fixture's temporary folder.
 */
#include "alcance/repositorio.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "pasta_temporaria.hpp"

namespace {

namespace fs = std::filesystem;

struct Repositorio : ::testing::Test {
  temporario::Pasta pasta;
  alcance::RaizesPermitidas raizes;
  std::string p(const std::string& nome) { return pasta / nome; }
  std::optional<std::string> raiz_do_repositorio(const std::string& caminho) {
    return alcance::raiz_do_repositorio(caminho, raizes);
  }
};

TEST_F(Repositorio, NearestFolderHoldingGit) {
  fs::create_directories(p("proj/.git"));
  fs::create_directories(p("proj/src/sub/.git"));
  fs::create_directories(p("proj/lib"));
  temporario::escrever(p("proj/mod/.git"), "gitdir: ../.git/modules/mod");  // a worktree or submodule
  fs::create_directories(p("solto"));
  fs::create_directories(p("ligado"));
  // The entry itself counts, not what it leads to: ligado is still expected as a root although its
  // .git is only a link to /nada.
  fs::create_symlink("/nada", p("ligado/.git"));
  const std::pair<std::string, std::optional<std::string>> casos[] = {
      {p("proj/src/a.rs"), p("proj")},
      {p("proj/lib"), p("proj")},
      {p("proj/src/sub/b.rs"), p("proj/src/sub")},
      {p("proj/mod/c.rs"), p("proj/mod")},
      {p("proj/nao/existe/d.rs"), p("proj")},
      {p("ligado/e.txt"), p("ligado")},
      {p("proj"), std::nullopt},  // its own .git is not in a parent
  };
  for (const auto& [caminho, raiz] : casos) EXPECT_EQ(raiz_do_repositorio(caminho), raiz) << caminho;
  // Above the temporary folder there may be anything; below it, nothing.
  const auto solto = raiz_do_repositorio(p("solto/f.txt"));
  EXPECT_TRUE(!solto || !solto->starts_with(pasta.caminho()));
}

TEST_F(Repositorio, ReachIsTheFileFolderAndSixtyThreeAncestors) {
  fs::create_directories(p("topo/.git"));
  std::string fundo = p("topo");
  // 63 levels below topo, so fundo is folder 1 of the climb and topo is folder 64.
  for (int i = 0; i < 63; ++i) fundo += "/d";
  fs::create_directories(fundo);
  // 64 folders from the file's own upwards: the 64th is topo.
  EXPECT_EQ(raiz_do_repositorio(fundo + "/f.txt"), p("topo"));
  // One level more makes topo the 65th folder, just out of reach.
  fs::create_directories(fundo + "/d");
  const auto longe = raiz_do_repositorio(fundo + "/d/f.txt");
  EXPECT_NE(longe, p("topo"));
}

TEST_F(Repositorio, FollowsTheRealPlace) {
  fs::create_directories(p("proj/.git"));
  fs::create_directories(p("proj/src"));
  fs::create_directories(p("fora"));
  fs::create_directory_symlink(p("proj/src"), p("fora/atalho"));
  // By its spelling the path climbs through fora, which has no .git; only the resolved proj/src
  // leads to proj. The file a.rs is not created, so the folder must resolve without it.
  EXPECT_EQ(raiz_do_repositorio(p("fora/atalho/a.rs")), p("proj"));
}

}  // namespace
