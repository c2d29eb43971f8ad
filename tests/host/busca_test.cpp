/*
 * Exercises the kl_search_names command end to end: a fixture lays out real files in two permitted
 * folders, sends the command through the test caller and checks the JSON reply. A reply carries
 * the listed items, the total of matches and a flag saying that the walk stopped early. The limits
 * are tested apart from each other, so the clock and the mount table can be replaced by the test.
 * Both must be set before the search that is to see them.
 */
#include "alcance/busca.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "alcance/cerca.hpp"
#include "chamador.hpp"

namespace {

namespace fs = std::filesystem;
using framework::Json;
using V = std::vector<std::string>;

constexpr const char* FORA = "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.";

struct Busca : chamador::Comandos {
  std::string a, b;
  void SetUp() override {
    Comandos::SetUp();
    a = pasta / "a";
    b = pasta / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    permitir({a, b});
  }
  // The clock the search measures its budget with.
  void relogio(alcance::Relogio r) {
    app.registrar(std::make_shared<alcance::RelogioDaBusca>(alcance::RelogioDaBusca{std::move(r)}));
  }
  void criar(const std::string& caminho) { temporario::escrever(caminho, ""); }
  // cap is Json rather than an integer so that a test can send values the command must reject,
  // such as -1 or 1.5.
  chamador::Resposta buscar(Json roots, const std::string& term, Json blocked = Json::array(), Json cap = 50) {
    return chamar("kl_search_names", Json{{"roots", roots}, {"term", term}, {"blocked", blocked}, {"cap", cap}});
  }
  static V nomes(const Json& r) {
    V v;
    for (const auto& i : r["itens"]) v.push_back(i["name"]);
    return v;
  }
};

TEST_F(Busca, BlankTermAnswersNothingWithoutLooking) {
  // The root lies outside what was permitted, yet the call succeeds: a blank term is answered
  // before the fence is consulted. The no-break space counts as blank too.
  auto r = buscar({pasta / "fora-das-raizes"}, " \t\u00A0 ");
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor.dump(), R"({"itens":[],"total":0,"truncado":false})");
}

TEST_F(Busca, CaseAndCompositionButNotAccents) {
  criar(a + "/readme.md");
  criar(a + "/README.txt");
  // The literal is split because a hex escape takes in every hex digit that follows, so the letter
  // a right after \xA7 would become part of the escape.
  criar(a +
        "/ac\xCC\xA7"
        "a\xCC\x83o.txt");  // "ação" stored decomposed
  criar(a + "/outro.md");
  auto r = buscar({a}, "README");
  EXPECT_EQ(r.valor["total"], 2);
  auto nomes_readme = nomes(r.valor);
  // Directory order is unspecified, so names are sorted before comparing.
  std::sort(nomes_readme.begin(), nomes_readme.end());
  EXPECT_EQ(nomes_readme, (V{"README.txt", "readme.md"}));

  r = buscar({a}, "a\xC3\xA7\xC3\xA3o");  // "ação" typed composed
  EXPECT_EQ(nomes(r.valor), (V{"ac\xCC\xA7"
                               "a\xCC\x83o.txt"}));
  EXPECT_EQ(r.valor["itens"][0]["path"], a + "/ac\xCC\xA7"
                                             "a\xCC\x83o.txt");
  EXPECT_EQ(r.valor["itens"][0]["is_dir"], false);
  EXPECT_EQ(buscar({a}, "acao").valor["total"], 0);
}

TEST_F(Busca, CapBoundsTheItemsNotTheCount) {
  for (int i = 0; i < 7; ++i) criar(a + "/nota" + std::to_string(i) + ".md");
  auto r = buscar({a}, "nota", Json::array(), 0);
  // Cutting the list by cap does not set truncado; with cap 0 all seven matches are still counted.
  EXPECT_EQ(r.valor.dump(), R"({"itens":[],"total":7,"truncado":false})");
  r = buscar({a}, "nota", Json::array(), 3);
  EXPECT_EQ(r.valor["itens"].size(), 3u);
  EXPECT_EQ(r.valor["total"], 7);
}

TEST_F(Busca, BlockedExtensionsAreNeitherListedNorCounted) {
  for (const char* n : {"foto.PNG", "Makefile", ".gitignore", "x.makefile", "nota.md", "sem-ext", "dois.pontos."})
    criar(a + "/" + n);
  struct Caso {
    Json bloqueadas;
    V achados;
  };
  // A blocked word matches the text after the last dot or a whole dotless name, ignoring case:
  // MAKEFILE drops both Makefile and x.makefile. The empty word drops "dois.pontos.", which ends
  // in a dot, but keeps "sem-ext", which has none.
  const Caso casos[] = {
      {{"png"}, {".gitignore", "Makefile", "dois.pontos.", "nota.md", "sem-ext", "x.makefile"}},
      {{"MAKEFILE"}, {".gitignore", "dois.pontos.", "foto.PNG", "nota.md", "sem-ext"}},
      {{"gitignore", ""}, {"Makefile", "foto.PNG", "nota.md", "sem-ext", "x.makefile"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.bloqueadas.dump());
    // Every name holds one of these letters.
    V achados;
    for (const char* letra : {"e", "o", "a"}) {
      auto r = buscar({a}, letra, c.bloqueadas);
      for (const auto& n : nomes(r.valor))
        if (std::find(achados.begin(), achados.end(), n) == achados.end()) achados.push_back(n);
    }
    std::sort(achados.begin(), achados.end());
    EXPECT_EQ(achados, c.achados);
  }
}

TEST_F(Busca, BreadthFirstAcrossRootsAndLinksAreCandidatesNotFolders) {
  criar(a + "/x/match.txt");
  criar(b + "/match.md");
  fs::create_directories(pasta / "lado/match-dentro");
  criar(pasta / "lado/match-dentro/match.c");
  fs::create_directory_symlink(pasta / "lado", b + "/match-link");
  auto r = buscar({a, b}, "match");
  ASSERT_TRUE(r.ok);
  V n = nomes(r.valor);
  // Entering match-link would add match-dentro and match.c, making five.
  ASSERT_EQ(n.size(), 3u);
  // b's own entries (the link among them) come before what lies inside a/x.
  EXPECT_EQ(n[2], "match.txt");
  EXPECT_EQ((std::set<std::string>{n[0], n[1]}), (std::set<std::string>{"match.md", "match-link"}));
  EXPECT_EQ(r.valor["itens"][2]["path"], a + "/x/match.txt");
}

TEST_F(Busca, NestedRootsAreWalkedTwice) {
  criar(a + "/sub/achado.txt");
  permitir({a + "/sub"});
  auto r = buscar({a, a + "/sub"}, "achado");
  EXPECT_EQ(r.valor["total"], 2);
  // The same file is reported once per root that reaches it; results are not deduplicated.
  EXPECT_EQ(nomes(r.valor), (V{"achado.txt", "achado.txt"}));
}

TEST_F(Busca, FenceRefusesTheWholeCallAndNonFoldersAreSkipped) {
  criar(a + "/alvo.txt");
  auto r = buscar({a, pasta / "fora"}, "alvo");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor, FORA);
  permitir({a + "/alvo.txt"});
  // The file root and the missing one contribute nothing, not even a match on the file's own name;
  // the single hit comes from walking a.
  r = buscar({a + "/alvo.txt", a + "/sumida", a}, "alvo");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.valor["total"], 1);
}

TEST_F(Busca, StopsAtTheEntryLimit) {
  const std::string muitos = a + "/muitos";
  fs::create_directories(muitos);
  for (int i = 0; i < 25000; ++i) {
    const std::string n = muitos + "/f" + std::to_string(i);
    ::close(::open(n.c_str(), O_CREAT | O_WRONLY, 0600));
  }
  // A frozen clock keeps the time budget from ending the walk before the entry limit does.
  relogio([] { return std::chrono::steady_clock::time_point{}; });
  auto r = buscar({muitos}, "f", Json::array(), 5);
  ASSERT_TRUE(r.ok);
  // The walk stops on reaching entry 20000, before judging it, so 19999 are counted.
  EXPECT_EQ(r.valor["total"], 19999);
  EXPECT_EQ(r.valor["truncado"], true);
  EXPECT_EQ(r.valor["itens"].size(), 5u);
}

TEST_F(Busca, StopsWhenTheTimeRunsOut) {
  for (int i = 0; i < 30; ++i) criar(a + "/f" + std::to_string(i));
  criar(b + "/f-b");
  struct Caso {
    int passo;  // ms between two looks at the clock
    // An entry counts if judged before 400 ms. With a step of 13 the 30th falls at 390 and the
    // 31st at 403, giving 30; with 20 the 20th falls exactly at 400 and is left out, giving 19.
    std::uint64_t total;
    bool truncado;
  };
  // The walk starts at the first look; the n-th entry is judged at n steps.
  const Caso casos[] = {{1, 31, false}, {13, 30, true}, {20, 19, true}, {399, 1, true}, {400, 0, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.passo);
    // Shared, so that copies of the clock's lambda advance one counter; the first look returns
    // zero.
    auto olhadas = std::make_shared<std::atomic<int>>(0);
    relogio([olhadas, passo = c.passo] {
      return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(passo * (*olhadas)++);
    });
    auto r = buscar({a, b}, "f");
    EXPECT_EQ(r.valor["total"], c.total);
    EXPECT_EQ(r.valor["truncado"], c.truncado);
  }
}

TEST_F(Busca, ArgumentsAreCheckedFirst) {
  auto r = buscar({a}, "x", Json::array(), -1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor, "invalid args `cap` for command `kl_search_names`: invalid value: integer `-1`, expected u64");
  r = buscar({a}, "x", Json::array(), 1.5);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.valor.get<std::string>().starts_with("invalid args `cap`")) << r.valor;
}

TEST_F(Busca, ASharedFolderMountedInsideIsNotEntered) {
  criar(a + "/remoto/segredo.txt");
  criar(a + "/local/achado.txt");
  // Nothing is really mounted: segredo.txt is an ordinary file matching the term, so only this
  // table, which puts a fuse.sshfs mount on remoto, keeps it out of the results.
  raizes->fonte_de_montagens = [this] {
    return "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:50 / " + a + "/remoto rw - fuse.sshfs host:/ rw\n";
  };
  auto r = buscar({a}, ".txt");
  EXPECT_EQ(nomes(r.valor), (V{"achado.txt"}));
}

}  // namespace
