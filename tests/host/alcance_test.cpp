/*
 * Checks how the list of allowed roots is read, printed, updated and saved, and how a path is then
 * judged to lie inside those roots or not. The first tests hand text straight to the parser and
 * the printer. The tests on ComRaizes use real temporary folders and compare the lists held in
 * `raizes` with the file on disk. Cerca builds on that fixture: it registers a folder and a file
 * as roots, then asks about paths that reach them, or leave them, through links, ".." and mounts.
 * The mount table is a plain string, so a network share can be declared without mounting one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/caminho.hpp"
#include "alcance/cerca.hpp"
#include "alcance/raizes.hpp"
#include "platform/gravar_atomico.hpp"
#include "pasta_temporaria.hpp"

namespace {

namespace fs = std::filesystem;
using namespace alcance;
using temporario::ler;
using testing::ElementsAre;
using testing::IsEmpty;

// ---------------------------------------------------------------------------
// roots-allow.json

TEST(RaizesArquivo, ReadsBothForms) {
  struct Caso {
    const char* texto;
    Raizes raizes;
    // True when the text has no "versao" key: an object whose lists hold plain strings, or a bare
    // array with files first and folders second. Such texts come back as version 2.
    bool antiga;
  };
  // In the current form a missing bookmark equals null, key order is free, and unknown keys are
  // skipped, even when a key repeats inside one of them. The version is kept as read, from 0 up to
  // 4294967295.
  const Caso casos[] = {
      {R"({"versao": 2, "arquivos": [{"caminho": "/a", "bookmark": null}], "pastas": [{"caminho": "/p", "bookmark": "bm"}]})",
       {2, {{"/a", std::nullopt}}, {{"/p", "bm"}}},
       false},
      {R"({"pastas": [{"caminho": "/p", "x": [1]}], "versao": 4294967295, "outro": {"a": 1, "a": 2}})",
       {4294967295u, {}, {{"/p", std::nullopt}}},
       false},
      {R"({"versao": 0})", {0, {}, {}}, false},
      {R"({"arquivos": ["/a", "/b"], "pastas": [], "outro": 1})", {2, {{"/a", {}}, {"/b", {}}}, {}}, true},
      {R"({"pastas": ["/p"]})", {2, {}, {{"/p", {}}}}, true},
      {R"({})", {2, {}, {}}, true},
      {R"([["/a"], ["/p"]])", {2, {{"/a", {}}}, {{"/p", {}}}}, true},
      {R"([["/a"]])", {2, {{"/a", {}}}, {}}, true},
      {R"([])", {2, {}, {}}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto lidas = ler_raizes(c.texto);
    // Stops here on failure, because the next lines dereference the optional.
    ASSERT_TRUE(lidas);
    EXPECT_EQ(lidas->raizes, c.raizes);
    EXPECT_EQ(lidas->forma_antiga, c.antiga);
  }
}

TEST(RaizesArquivo, RejectsTheWholeFile) {
  // There is no partial result: one bad entry gives nullopt for the text as a whole.
  for (const char* texto : {
           "",
           "não é json",
           "\xEF\xBB\xBF{\"versao\": 2}",
           R"({"versao": "2"})",
           R"({"versao": -1})",
           R"({"versao": 4294967296})",
           R"({"versao": 2.0})",
           R"({"versao": 2, "versao": 2})",
           R"({"versao": 2, "arquivos": [], "arquivos": []})",
           R"({"arquivos": [], "arquivos": []})",
           R"({"versao": 2, "arquivos": null})",
           R"({"versao": 2, "arquivos": ["/a"]})",
           R"({"versao": 2, "arquivos": [{"bookmark": null}]})",
           R"({"versao": 2, "arquivos": [{"caminho": 1}]})",
           R"({"versao": 2, "arquivos": [{"caminho": "/a", "bookmark": 1}]})",
           R"({"versao": 2, "pastas": [{"caminho": "/a", "caminho": "/b"}]})",
           R"({"arquivos": [{"caminho": "/a"}]})",
           R"([["/a"], ["/b"], []])",
           R"("texto")",
           "3",
       }) {
    SCOPED_TRACE(texto);
    EXPECT_EQ(ler_raizes(texto), std::nullopt);
  }
}

TEST(RaizesArquivo, ExactBytes) {
  const Raizes r{2, {{"/a/\"b\"\\c", std::nullopt}, {"/é", "bm"}}, {}};
  // Pins the layout: two-space indent, an absent bookmark written as null, an empty list on one
  // line, "é" left unescaped and no newline at the end.
  EXPECT_EQ(texto_das_raizes(r),
            "{\n"
            "  \"versao\": 2,\n"
            "  \"arquivos\": [\n"
            "    {\n"
            "      \"caminho\": \"/a/\\\"b\\\"\\\\c\",\n"
            "      \"bookmark\": null\n"
            "    },\n"
            "    {\n"
            "      \"caminho\": \"/é\",\n"
            "      \"bookmark\": \"bm\"\n"
            "    }\n"
            "  ],\n"
            "  \"pastas\": []\n"
            "}");
  // The byte 0xff cannot occur in UTF-8, so this path has no JSON text and the printer gives
  // nullopt instead of altering it.
  EXPECT_EQ(texto_das_raizes(Raizes{2, {}, {{"/x\xff", std::nullopt}}}), std::nullopt);
}

// ---------------------------------------------------------------------------
// The process's roots, on real folders.

std::optional<ino_t> inode(const std::string& caminho) {
  struct stat st {};
  // A missing file becomes nullopt, a state of its own that gravacoes() can compare with a real
  // inode.
  if (::stat(caminho.c_str(), &st) != 0) return std::nullopt;
  return st.st_ino;
}

// Gives each test its own roots, data folder and mount table. The accessors copy the lists under
// the lock, so matchers run without holding it.
class ComRaizes : public testing::Test {
 protected:
  void SetUp() override {
    // Every temporary folder counts as local unless a test says otherwise.
    raizes.fonte_de_montagens = [this] { return tabela; };
  }

  // How many times roots-allow.json was replaced since the last call: each
  // atomic write puts a new file (a new inode) in place.
  int gravacoes() {
    // Compares with the state seen by the previous call, so the answer is 0 or 1: two writes
    // between calls still give 1. The first call compares with "no file".
    const auto agora = inode(arquivo);
    const int n = agora != ultimo_ ? 1 : 0;
    ultimo_ = agora;
    return n;
  }
  std::vector<std::string> arquivos() {
    std::lock_guard lk(raizes.trava);
    return raizes.arquivos;
  }
  std::vector<std::string> pastas() {
    std::lock_guard lk(raizes.trava);
    return raizes.pastas;
  }

  temporario::Dados dados;
  temporario::Pasta t;
  // One line in the format of /proc/self/mountinfo: the fifth field is the mount point and the one
  // after the dash is the filesystem type. With only this line, each absolute path is on a local
  // ext4 disk.
  std::string tabela = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  // Built from `dados`, which must therefore stay declared above it.
  std::string arquivo = dados.arquivo("roots-allow.json");
  RaizesPermitidas raizes;

 private:
  std::optional<ino_t> ultimo_;
};

TEST_F(ComRaizes, RegisteringSortsFoldersAndFilesMostRecentFirst) {
  fs::create_directory(t / "notas");
  temporario::escrever(t / "notas/a.md", "a");
  temporario::escrever(t / "b.md", "b");

  EXPECT_TRUE(registrar_aberturas({t / "notas"}, raizes));
  EXPECT_EQ(gravacoes(), 1);
  // Paths are put in front one by one in the order given, so the last one, a.md, ends up first.
  EXPECT_TRUE(registrar_aberturas({t / "b.md", t / "notas/a.md"}, raizes));
  EXPECT_EQ(gravacoes(), 1);
  EXPECT_THAT(pastas(), ElementsAre(t / "notas"));
  EXPECT_THAT(arquivos(), ElementsAre(t / "notas/a.md", t / "b.md"));

  // What is on disk reads back as the same lists.
  const auto lidas = ler_raizes(*ler(arquivo));
  ASSERT_TRUE(lidas);
  EXPECT_EQ(lidas->raizes, (Raizes{2, {{t / "notas/a.md", {}}, {t / "b.md", {}}}, {{t / "notas", {}}}}));
}

TEST_F(ComRaizes, WritesOnlyWhenAListChanged) {
  for (const char* n : {"A", "B"}) fs::create_directory(t / n);

  registrar_aberturas({t / "A"}, raizes);
  EXPECT_EQ(gravacoes(), 1);
  EXPECT_FALSE(registrar_aberturas({t / "A"}, raizes));  // already first
  EXPECT_EQ(gravacoes(), 0);
  registrar_aberturas({t / "B"}, raizes);
  EXPECT_EQ(gravacoes(), 1);
  // A is already listed but second; moving it to the front is a change of order and is saved.
  registrar_aberturas({t / "A"}, raizes);
  EXPECT_EQ(gravacoes(), 1);
  EXPECT_THAT(pastas(), ElementsAre(t / "A", t / "B"));

  // Starting from A, B the three steps give B, A, then A, B, then B, A. The last mention decides
  // the place, and no duplicate remains.
  registrar_aberturas({t / "B", t / "A", t / "B"}, raizes);
  EXPECT_EQ(gravacoes(), 1);
  EXPECT_THAT(pastas(), ElementsAre(t / "B", t / "A"));

  // Nothing that exists: nothing changes.
  EXPECT_FALSE(registrar_aberturas({t / "nada", "", t / "A/nada"}, raizes));
  EXPECT_EQ(gravacoes(), 0);
}

TEST_F(ComRaizes, PathsAreStoredCanonical) {
  fs::create_directories(t / "real/sub");
  temporario::escrever(t / "real/f.txt", "f");
  fs::create_directory_symlink(t / "real", t / "elo");
  fs::create_symlink(t / "real/f.txt", t / "elo-arquivo");

  // The first two spellings both resolve to "real", so they leave one folder entry. The file link
  // is stored as its target.
  registrar_aberturas({t.caminho() + "//real/./sub/../", t / "elo", t / "elo-arquivo"}, raizes);
  EXPECT_THAT(pastas(), ElementsAre(t / "real"));
  EXPECT_THAT(arquivos(), ElementsAre(t / "real/f.txt"));
}

TEST_F(ComRaizes, CeilingsPushOutTheOldest) {
  std::vector<std::string> ps;
  // One folder more than the ceiling of 100: p100, registered last, leads the list and p0 drops
  // out, leaving p1 at the end.
  for (int i = 0; i < 101; ++i) {
    ps.push_back(t / ("p" + std::to_string(i)));
    fs::create_directory(ps.back());
  }
  registrar_aberturas(ps, raizes);
  const auto lista = pastas();
  ASSERT_EQ(lista.size(), 100u);
  EXPECT_EQ(lista.front(), ps[100]);
  EXPECT_EQ(lista.back(), ps[1]);

  std::vector<std::string> as;
  // Files have a ceiling of their own, 400, so f0 is the one that drops out of 401.
  for (int i = 0; i < 401; ++i) {
    as.push_back(t / ("f" + std::to_string(i)));
    temporario::escrever(as.back(), "");
  }
  registrar_aberturas(as, raizes);
  const auto arqs = arquivos();
  ASSERT_EQ(arqs.size(), 400u);
  EXPECT_EQ(arqs.front(), as[400]);
  EXPECT_EQ(arqs.back(), as[1]);
}

TEST_F(ComRaizes, OlderFormIsRewrittenAtOnce) {
  temporario::escrever(arquivo, R"({"arquivos": ["/x/a.txt"], "pastas": []})");
  // The load itself rewrites the file, with no registration needed. The path does not have to
  // exist.
  carregar_raizes(raizes);
  EXPECT_THAT(arquivos(), ElementsAre("/x/a.txt"));
  EXPECT_EQ(ler(arquivo),
            "{\n  \"versao\": 2,\n  \"arquivos\": [\n    {\n      \"caminho\": \"/x/a.txt\",\n"
            "      \"bookmark\": null\n    }\n  ],\n  \"pastas\": []\n}");
}

TEST_F(ComRaizes, LoadingKeepsBookmarksAndCeilingsAndTrustsThePaths) {
  std::string texto = R"({"versao": 2, "pastas": [{"caminho": "/nao/existe", "bookmark": "b1"}], "arquivos": [)";
  for (int i = 0; i < 500; ++i) texto += std::string(i ? "," : "") + "{\"caminho\": \"/f" + std::to_string(i) + "\"}";
  texto += "]}";
  temporario::escrever(arquivo, texto);
  // The result is dropped on purpose: this call takes the test's own write as the baseline, so the
  // next one reports only what loading did.
  gravacoes();
  carregar_raizes(raizes);
  EXPECT_EQ(gravacoes(), 0);  // the current form is not rewritten
  const auto arqs = arquivos();
  ASSERT_EQ(arqs.size(), 400u);
  // Loading keeps the file's order, most recent first, and cuts the tail: of f0 to f499 the first
  // 400 stay.
  EXPECT_EQ(arqs.back(), "/f399");
  EXPECT_THAT(pastas(), ElementsAre("/nao/existe"));

  // A later save writes the bookmark back while its root stays listed...
  autorizar_arquivo("/novo", raizes);
  EXPECT_EQ(ler_raizes(*ler(arquivo))->raizes.pastas, (std::vector<EntradaRaiz>{{"/nao/existe", "b1"}}));
  // ...and forgets it once the root is pushed out.
  std::vector<std::string> ps;
  // One hundred new folders fill the list exactly, which pushes out "/nao/existe" and its bookmark
  // with it.
  for (int i = 0; i < 100; ++i) {
    ps.push_back(t / ("p" + std::to_string(i)));
    fs::create_directory(ps.back());
  }
  registrar_aberturas(ps, raizes);
  // The bookmarks are read in place, not through a copying accessor, so the test takes the lock
  // itself.
  std::lock_guard lk(raizes.trava);
  EXPECT_THAT(raizes.bookmarks, IsEmpty());
}

// The bytes stay on disk under another name (more in dados_test.cpp).
TEST_F(ComRaizes, UnreadableFileLoadsNothingAndIsSetAside) {
  for (const char* texto : {R"({"versao": "2", "arquivos": [{"caminho": "/a"}]})",
                            R"({"versao": 2, "arquivos": [], "arquivos": [{"caminho": "/a"}]})"}) {
    SCOPED_TRACE(texto);
    temporario::escrever(arquivo, texto);
    {
      temporario::ErroPadrao silencio;
      carregar_raizes(raizes);
    }
    EXPECT_THAT(arquivos(), IsEmpty());
    EXPECT_FALSE(fs::exists(arquivo));
    std::vector<std::string> guardados;
    for (const auto& e : fs::directory_iterator(dados.pasta())) guardados.push_back(e.path().string());
    // The single file left in the data folder must be the renamed one, since `arquivo` is already
    // known to be gone.
    ASSERT_EQ(guardados.size(), 1u);
    EXPECT_EQ(ler(guardados[0]), texto);
    // Cleared so that the next text again finds exactly one file set aside.
    fs::remove(guardados[0]);
  }
}

TEST_F(ComRaizes, FailedSaveIsLoggedAndTheListsStay) {
  fs::create_directory(t / "p");
  // Stands in for the sync step of the atomic write. It sets errno because the logged message is
  // built from it: EIO gives "Input/output error" and number 5.
  raizes.chamadas.sincronizar = [](int) {
    errno = EIO;
    return -1;
  };
  std::string log;
  {
    temporario::ErroPadrao capturado;
    registrar_aberturas({t / "p"}, raizes);
    log = capturado.texto();
  }
  EXPECT_EQ(log, "[alcance] não foi possível gravar " + arquivo + ": Input/output error (os error 5)\n");
  // The new root holds in memory although saving failed, and no half-written file appears under
  // the final name.
  EXPECT_THAT(pastas(), ElementsAre(t / "p"));
  EXPECT_FALSE(fs::exists(arquivo));
}

// ---------------------------------------------------------------------------
// The fence.

TEST(NormalizarLexico, Table) {
  struct Caso {
    const char* entrada;
    const char* saida;
  };
  // Works on the text alone, without looking at the disk. A ".." with nothing left to remove is
  // dropped: in "/a/../../b" the first removes "a", the second finds nothing, and "/b" remains.
  // Relative paths follow the same rule, so "a/.." becomes empty.
  const Caso casos[] = {
      {"", ""},
      {"/", "/"},
      {"//", "/"},
      {"/a/b/", "/a/b"},
      {"/a//b/./c", "/a/b/c"},
      {"/a/b/../c", "/a/c"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"/a/../../b", "/b"},
      {".", ""},
      {"./a", "a"},
      {"../a", "a"},
      {"a/../../b", "b"},
      {"a/..", ""},
      {"a\\..\\b", "a\\..\\b"},  // a backslash is part of a name
      {"/a/...", "/a/..."},
      {"/a/.b/..c", "/a/.b/..c"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(platform::normalizar_lexico(c.entrada), c.saida);
  }
}

TEST(CaminhoComparacao, ComponentByComponent) {
  EXPECT_TRUE(platform::dentro_de("/notas", "/notas"));
  EXPECT_TRUE(platform::dentro_de("/notas/a/b", "/notas"));
  // A slash at the end of the root makes no difference.
  EXPECT_TRUE(platform::dentro_de("/notas/a", "/notas/"));
  EXPECT_TRUE(platform::dentro_de("/x", "/"));
  // Whole components are compared: "notas2" is not "notas", though the text starts the same. Case
  // counts too.
  EXPECT_FALSE(platform::dentro_de("/notas2/a", "/notas"));
  EXPECT_FALSE(platform::dentro_de("/Notas/a", "/notas"));
  EXPECT_FALSE(platform::dentro_de("/notas", "/notas/a"));
  // A relative path is not inside an absolute root, even when the names match.
  EXPECT_FALSE(platform::dentro_de("notas/a", "/notas"));
  EXPECT_TRUE(platform::mesmo_caminho("/a//b/", "/a/b"));
  EXPECT_FALSE(platform::mesmo_caminho("/a/b", "/a/B"));
  EXPECT_FALSE(platform::mesmo_caminho("/a\\b", "/a/b"));
}

// Adds a tree with links that stay inside the roots, lead outside, or dangle. The allowed roots
// are the folder "notas" and the single file "solto.txt".
class Cerca : public ComRaizes {
 protected:
  void SetUp() override {
    // Must come first: it installs the mount table that the paths are judged against.
    ComRaizes::SetUp();
    fs::create_directories(t / "notas/sub");
    fs::create_directories(t / "notas2");
    fs::create_directories(t / "fora");
    temporario::escrever(t / "notas/a.md", "a");
    temporario::escrever(t / "notas2/b.md", "b");
    temporario::escrever(t / "fora/segredo.txt", "s");
    temporario::escrever(t / "solto.txt", "s");
    fs::create_symlink(t / "fora/segredo.txt", t / "notas/elo");
    fs::create_directory_symlink(t / "fora", t / "notas/elo-pasta");
    // The target does not exist, so only reading the link itself can show where it leads.
    fs::create_symlink(t / "fora/novo.txt", t / "notas/elo-quebrado");
    // A relative target counts from the folder that holds the link, so this one means notas/a.md.
    fs::create_symlink("a.md", t / "notas/elo-dentro");
    registrar_aberturas({t / "notas", t / "solto.txt"}, raizes);
  }
  // nullopt means accepted; a refusal carries its message.
  bool aceito(const std::string& caminho) { return dentro_das_raizes(caminho, raizes) == std::nullopt; }
};

TEST_F(Cerca, AcceptsOnlyWhatLiesInsideAfterResolving) {
  struct Caso {
    std::string caminho;
    bool aceito;
  };
  // Links are followed before ".." is applied. For "notas/elo-pasta/../notas/a.md" the link gives
  // "fora", ".." climbs to the temporary folder, and the rest lands on notas/a.md, which is
  // allowed. A file root admits only itself, so "solto.txt/x" is refused.
  const Caso casos[] = {
      {t / "notas", true},
      {t / "notas/a.md", true},
      {t / "notas/sub", true},
      {t / "solto.txt", true},
      {t.caminho() + "//notas/./sub/../a.md", true},
      {t / "notas/elo-dentro", true},
      {t / "notas/novo.md", true},             // not there yet
      {t / "notas/falta/falta/x.md", true},    // below a missing folder
      {t / "notas2/b.md", false},              // a sibling that shares the prefix
      {t / "notas/../fora/segredo.txt", false},
      {t / "notas/sub/../../fora/segredo.txt", false},
      {t / "notas/elo", false},                // a link inside pointing outside
      {t / "notas/elo-pasta/segredo.txt", false},
      {t / "notas/elo-pasta/../notas/a.md", true},  // ".." after a link climbs from its target
      {t / "notas/elo-quebrado", false},       // a dangling link leads outside too
      {t / "notas/elo/x", false},
      {t / "fora", false},
      {t / "solto.txt/x", false},
      {t.caminho(), false},
      {"/proc/self/environ", false},
      {"//servidor/share/notas", false},
      {"", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    EXPECT_EQ(aceito(c.caminho), c.aceito);
  }
}

TEST_F(Cerca, NormalForms) {
  EXPECT_EQ(normalizar(t / "notas/elo", raizes), t / "fora/segredo.txt");
  EXPECT_EQ(normalizar(t / "notas/elo-quebrado", raizes), t / "fora/novo.txt");
  // "falta" does not exist, so there is no link to follow and ".." simply removes the name.
  EXPECT_EQ(normalizar(t / "notas/falta/../x", raizes), t / "notas/x");
  // Here the first part is a link to "fora", so ".." leads to the parent of "fora" and not back to
  // "notas".
  EXPECT_EQ(normalizar(t / "notas/elo-pasta/../x/y", raizes), t / "x/y");
  EXPECT_EQ(normalizar("/proc/self/../1/./environ", raizes), "/proc/1/environ");
  EXPECT_EQ(normalizar("", raizes), "");
}

TEST_F(Cerca, LinkLoopsEndInTheLexicalRest) {
  // A link may be made before its target exists, which lets the two point at each other.
  fs::create_symlink(t / "notas/volta", t / "notas/ida");
  fs::create_symlink(t / "notas/ida", t / "notas/volta");
  // The kernel will not open it either; the answer just has to terminate.
  EXPECT_THAT(normalizar(t / "notas/ida", raizes), testing::StartsWith(t.caminho()));
}

TEST_F(Cerca, ARefusedPathIsLoggedOnce) {
  std::string log;
  {
    temporario::ErroPadrao capturado;
    // A thousand refusals of one path give a single log line, so a page that keeps asking cannot
    // flood the log.
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(aceito(t / "notas/../fora/segredo.txt"));
    // A different path gets its own line. Its newline is logged as a backslash and "n", which
    // keeps the entry on one line.
    EXPECT_EQ(dentro_das_raizes(t / "fora/\nx", raizes), FORA_DAS_RAIZES);
    EXPECT_TRUE(aceito(t / "notas/a.md"));
    log = capturado.texto();
  }
  // The log shows the resolved path, not the spelling that was asked for.
  EXPECT_EQ(log, "[alcance] fora das raízes autorizadas: " + (t / "fora/segredo.txt") + "\n" +
                     "[alcance] fora das raízes autorizadas: " + (t / "fora/\\nx") + "\n");
}

// A folder of the temporary tree is declared a network mount: paths on it are
// never resolved unless a root lies on it.
TEST_F(Cerca, NetworkShares) {
  fs::create_directories(t / "rede/pasta");
  temporario::escrever(t / "rede/pasta/f.txt", "f");
  // On the "share": a link that, if followed, would land inside the allowed
  // folder; and from the allowed folder, a link onto the share whose target
  // is itself a link back.
  fs::create_symlink(t / "notas/a.md", t / "rede/volta");
  fs::create_symlink(t / "rede/volta", t / "notas/para-rede");
  // Declares "rede" as an nfs4 mount below mount 22. The table is read through the fixture's
  // lambda, so the change counts from here on.
  tabela += "90 22 0:90 / " + (t / "rede") + " rw - nfs4 srv:/x rw\n";

  EXPECT_FALSE(rede_permitida(t / "rede/volta", raizes));
  EXPECT_EQ(normalizar(t / "rede/volta", raizes), t / "rede/volta");
  // The local link is followed, but resolving stops at the share: the link stored there is left
  // unread.
  EXPECT_EQ(normalizar(t / "notas/para-rede", raizes), t / "rede/volta");
  // ".." after the share's name cannot climb back out of it.
  EXPECT_EQ(normalizar(t / "notas/para-rede/../../x", raizes), t / "rede/x");
  EXPECT_FALSE(aceito(t / "rede/volta"));
  EXPECT_FALSE(aceito(t / "notas/para-rede"));

  // A root on the share opens it: then it is resolved like any local path.
  registrar_aberturas({t / "rede/pasta"}, raizes);
  // The root is only "rede/pasta", yet it opens the whole mount for resolving, including "volta"
  // beside it.
  EXPECT_TRUE(rede_permitida(t / "rede/volta", raizes));
  EXPECT_TRUE(aceito(t / "rede/pasta/f.txt"));
  EXPECT_TRUE(aceito(t / "rede/volta"));  // it resolves into the allowed notas
  // Being open for resolving is not being allowed: this path still lies outside the roots.
  EXPECT_FALSE(aceito(t / "rede/outro.txt"));

  // A share mounted inside an allowed local folder stays closed.
  fs::create_directories(t / "notas/montada");
  tabela += "91 22 0:91 / " + (t / "notas/montada") + " rw - cifs //srv/y rw\n";
  // The root "notas" encloses this mount but lies on the local disk, so it does not open the
  // share. The refusal has its own message, distinct from the one for paths outside the roots.
  EXPECT_EQ(dentro_das_raizes(t / "notas/montada/x.txt", raizes), std::string(REDE_NAO_ABERTA));
  EXPECT_TRUE(aceito(t / "notas/a.md"));

  EXPECT_TRUE(rede_permitida(t / "notas/a.md", raizes));
  // Refused by their form alone: share names with either kind of slash, and the kernel's own
  // trees.
  for (const char* c : {"//srv/share/a", "\\\\srv\\share", "/proc/1/environ", "/sys", "/dev/zero"}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(rede_permitida(c, raizes));
  }
}

}  // namespace
