/*
 * Tests, on a real temporary folder, that opening below a given folder never passes through a
 * symbolic link, and that opening a single name yields the link itself and not its target.
 */
#include "platform/abrir_sem_seguir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "pasta_temporaria.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Descritor;

// Both ways of opening a folder below another: a link anywhere on the way
// fails, wherever it points.
TEST(AbrirSemSeguir, AFolderBelowAnotherIsReachedOnlyThroughRealFolders) {
  temporario::Pasta t;
  fs::create_directories(t / "raiz/a/b");
  fs::create_directories(t / "fora");
  fs::create_directory_symlink(t / "fora", t / "raiz/a/saida");
  // This link leads to a real folder inside the same tree, so its refusal shows that the link
  // itself is what counts, not where it ends.
  fs::create_directory_symlink("b", t / "raiz/a/atalho");
  temporario::escrever(t / "raiz/a/f.txt", "");
  Descritor raiz(::open((t / "raiz").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(raiz);

  using Abrir = platform::OuErrno<Descritor> (*)(int, std::string_view);
  // The same table runs through both functions, which must agree on each case.
  for (Abrir abrir : {&platform::abrir_pasta_abaixo, &platform::abrir_pasta_abaixo_nome_a_nome}) {
    struct Caso {
      const char* relativo;
      std::optional<std::string> aberta;  // the folder opened, or a failure
    };
    const Caso casos[] = {
        {"", t / "raiz"},          {"a", t / "raiz/a"},        {"a/b", t / "raiz/a/b"},
        {"a/saida", std::nullopt}, {"a/atalho", std::nullopt}, {"a/atalho/../b", std::nullopt},
        {"a/f.txt", std::nullopt}, {"a/nada", std::nullopt},   {"../raiz/a", std::nullopt},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(c.relativo);
      // In "a/atalho/../b", folding the ".." as text would leave "a/b", which opens; the failure
      // expected shows that the link is met first. An empty path answers the starting folder
      // itself.
      auto r = abrir(raiz.get(), c.relativo);
      if (!c.aberta) {
        EXPECT_FALSE(r.ok());
        continue;
      }
      ASSERT_TRUE(r.ok()) << r.erro();
      EXPECT_EQ(platform::nome_no_sistema(r.valor().get()), c.aberta);
    }
  }
}

TEST(AbrirSemSeguir, ANameIsOneStepAndALinkIsOpenedAsItself) {
  temporario::Pasta t;
  // The target is never created, so the opening further down can succeed only if the link is not
  // followed.
  fs::create_symlink(t / "alvo", t / "elo");
  Descritor pasta(::open(t.caminho().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // The explicit length keeps the zero byte inside the last name. Passed on as a C string it would
  // end there and open "elo", so it has to be refused beforehand.
  const std::string_view nomes[] = {"", ".", "..", "a/b", std::string_view("elo\0x", 5)};
  for (std::string_view nome : nomes) {
    auto r = platform::abrir_nome(pasta.get(), nome);
    ASSERT_FALSE(r.ok()) << nome;
    EXPECT_EQ(r.erro(), EINVAL);
  }
  auto elo = platform::abrir_nome(pasta.get(), "elo");
  ASSERT_TRUE(elo.ok());
  struct stat st {};
  ASSERT_EQ(::fstat(elo.valor().get(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(platform::ler_link(elo.valor().get(), st).valor(), t / "alvo");
}

}  // namespace
