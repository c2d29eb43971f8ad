/*
 * Checks how command-line words are sorted into paths to open and refusals with a reason. Each
 * case passes a whole argument list, program path first, and a base folder to
 * `classificar_argumentos`, then compares both resulting lists in order. The files are real ones
 * in a temporary folder, because the outcome depends on what exists on disk. `tem_opcao` is tested
 * beside it, since both must agree on where "--" ends the switches.
 */
#include "janelas/lancamento.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "pasta_temporaria.hpp"

namespace {

using janelas::classificar_argumentos;
using janelas::Recusa;

class Lancamento : public testing::Test {
 protected:
  void SetUp() override {
    temporario::escrever(b / "a.txt", "a");
    // Starts with a dash like a switch, yet names a real file, so it has to be opened even before
    // the separator.
    temporario::escrever(b / "-notes.txt", "n");
    temporario::escrever(b / "docs/a.md", "m");
    // Bears the exact name of a switch: before "--" the word is still a switch, and after it this
    // file is opened.
    temporario::escrever(b / "--kl-login", "mesmo nome do interruptor");
    std::filesystem::create_directory(b / "pasta");
    std::filesystem::create_symlink(b / "a.txt", b / "elo");
    // The target is never created, so the link exists but leads nowhere and is reported as
    // missing.
    std::filesystem::create_symlink(b / "sumiu", b / "elo-quebrado");
    // Names in Latin-1, as an old disk or archive leaves them.
    temporario::escrever(b / "caf\xe9.txt", "c");
    // The lone byte E9 is not valid UTF-8. The file exists all the same, which separates a bad
    // name from a missing file.
    temporario::escrever(b / "-r\xe9sum\xe9", "r");
  }
  temporario::Pasta b;
};

// Before "--", a dash word that is no known switch is kept if it names a file and dropped silently
// otherwise: "-notes.txt" becomes a path while "-v" vanishes. After "--" the same "-v" is refused
// as missing. Repeated paths stay repeated.
TEST_F(Lancamento, Classification) {
  const std::string B = b.caminho();
  struct Caso {
    const char* nome;
    std::vector<std::string> args;  // after the program's own path
    std::vector<std::string> caminhos;
    std::vector<Recusa> recusas;
  };
  const Caso casos[] = {
      {"nothing", {}, {}, {}},
      {"absolute, relative, folder",
       {B + "/a.txt", "docs/a.md", "pasta", B + "/b.txt"},
       {B + "/a.txt", B + "/docs/a.md", B + "/pasta"},
       {{B + "/b.txt", "missing"}}},
      {"steps stay as written", {"./docs/../a.txt", "pasta//"}, {B + "/./docs/../a.txt", B + "/pasta//"}, {}},
      {"links are followed", {"elo", "elo-quebrado"}, {B + "/elo"}, {{B + "/elo-quebrado", "missing"}}},
      {"switches before the separator", {"--kl-login", "--automation", "a.txt"}, {B + "/a.txt"}, {}},
      {"after the separator everything is a path",
       {"--", "--kl-login", "--automation", "-v", "--"},
       {B + "/--kl-login"},
       {{B + "/--automation", "missing"}, {B + "/-v", "missing"}, {B + "/--", "missing"}}},
      {"option-like words name a file or vanish", {"-v", "--verbose", "-notes.txt"}, {B + "/-notes.txt"}, {}},
      {"switch names compare exactly", {"--KL-LOGIN"}, {}, {}},
      {"empty arguments are dropped", {"", "--", ""}, {}, {}},
      {"the same path twice", {"a.txt", "a.txt"}, {B + "/a.txt", B + "/a.txt"}, {}},
      {"not UTF-8", {"nome\xff.txt", "--", "-\xc3"}, {}, {{B + "/nome\uFFFD.txt", "badName"}, {B + "/-\uFFFD", "badName"}}},
      // The page could neither be allowed nor read such a name by its text.
      {"not UTF-8 but there",
       {"caf\xe9.txt", "-r\xe9sum\xe9", B + "/caf\xe9.txt"},
       {},
       {{B + "/caf\uFFFD.txt", "badName"}, {B + "/-r\uFFFDsum\uFFFD", "badName"}, {B + "/caf\uFFFD.txt", "badName"}}},
      {"U+FFFD as a real character", {"nada\uFFFD.txt"}, {}, {{B + "/nada\uFFFD.txt", "missing"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The first element stands for the program's own path and is skipped, so the cases list just
    // what follows it.
    std::vector<std::string> argv{"/usr/bin/kelvaro"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto lote = classificar_argumentos(argv, B);
    EXPECT_EQ(lote.caminhos, c.caminhos);
    EXPECT_EQ(lote.recusas, c.recusas);
  }
}

// The switches the program acts on are read as the paths are: a file named
// like one, after "--", is only a path.
TEST(Interruptores, CountOnlyBeforeTheSeparator) {
  struct Caso {
    std::vector<std::string> args;  // after the program's own path
    bool ligado;
  };
  // The first "--" ends the switches for good, and a second one does not reopen them. Names must
  // match exactly, so other capitals, a single dash or an added "=1" do not count.
  const Caso casos[] = {
      {{"--automation"}, true},
      {{"a.txt", "--automation", "--"}, true},
      {{"--", "--automation"}, false},
      {{"--", "a.txt", "--automation"}, false},
      {{"a.txt", "--", "--", "--automation"}, false},
      {{"--AUTOMATION", "-automation", "--automation=1"}, false},
      {{}, false},
  };
  for (const auto& c : casos) {
    std::vector<std::string> argv{"/usr/bin/kelvaro"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(janelas::tem_opcao(argv, "--automation"), c.ligado) << testing::PrintToString(c.args);
  }
  // The program's own path is never a switch.
  EXPECT_FALSE(janelas::tem_opcao({"--automation"}, "--automation"));
}

// The base is joined as text: "docs" with "../a.txt" keeps its "..", a trailing slash on the base
// is not doubled, and an absolute argument ignores the base.
TEST_F(Lancamento, BaseFolderJoining) {
  struct Caso {
    std::string base, arg, esperado;
  };
  const Caso casos[] = {
      {b.caminho() + "/", "a.txt", b / "a.txt"},
      {b / "docs", "../a.txt", b / "docs/../a.txt"},
      {"/nao/importa", b / "a.txt", b / "a.txt"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.base + " + " + c.arg);
    EXPECT_EQ(classificar_argumentos({"k", c.arg}, c.base).caminhos, std::vector<std::string>{c.esperado});
  }
}

// An empty base leaves relative arguments relative to the process's own
// working folder.
TEST_F(Lancamento, EmptyBaseKeepsTheArgument) {
  // The working folder belongs to the whole process, so it is saved here and put back right after
  // the call; later tests would otherwise inherit it.
  const auto antes = std::filesystem::current_path();
  std::filesystem::current_path(b.caminho());
  const auto lote = classificar_argumentos({"k", "a.txt", "b.txt"}, "");
  std::filesystem::current_path(antes);
  EXPECT_EQ(lote.caminhos, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(lote.recusas, (std::vector<Recusa>{{"b.txt", "missing"}}));
}

// A working folder whose name is not UTF-8: every path below it is such a
// name.
TEST_F(Lancamento, BaseFolderThatIsNotUtf8) {
  const std::string base = b / "p\xe9";
  std::filesystem::create_directory(base);
  temporario::escrever(base + "/x.txt", "x");
  // x.txt exists and y.txt does not, yet both are refused as "badName": the encoding of the full
  // path is judged ahead of existence. The byte E9 is shown as U+FFFD in the reported path.
  const auto lote = classificar_argumentos({"k", "x.txt", "y.txt"}, base);
  EXPECT_EQ(lote.caminhos, std::vector<std::string>{});
  EXPECT_EQ(lote.recusas, (std::vector<Recusa>{{b / "p\uFFFD/x.txt", "badName"}, {b / "p\uFFFD/y.txt", "badName"}}));
}

}  // namespace
