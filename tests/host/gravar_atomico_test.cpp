#include "escrita/gravar_atomico.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "pasta_temporaria.hpp"

namespace {

using app_lib::escrita::ChamadasDoSistema;
using app_lib::escrita::gravar_atomico;
using temporario::ler;
using testing::MatchesRegex;

mode_t modo_de(const std::string& caminho) {
  struct stat st {};
  ::stat(caminho.c_str(), &st);
  return st.st_mode & 07777;
}

// Replaces the system calls for one test; the real ones come back after.
class Falhas {
 public:
  Falhas() : chamadas_(app_lib::escrita::chamadas_reais()) { app_lib::escrita::trocar_chamadas(&chamadas_); }
  ~Falhas() { app_lib::escrita::trocar_chamadas(nullptr); }
  ChamadasDoSistema& chamadas() { return chamadas_; }

 private:
  ChamadasDoSistema chamadas_;
};

TEST(GravarAtomico, WritesWholeFilesAndLeavesNoTemporary) {
  temporario::Pasta p;
  struct Caso {
    const char* nome;
    std::optional<std::string> antes;
    std::string bytes;
  };
  const std::string grande(3 * 1024 * 1024 + 7, 'x');
  const Caso casos[] = {
      {"novo.json", std::nullopt, "{\"a\": 1}"},
      {"velho.json", std::string("conteúdo antigo, mais comprido que o novo"), "novo"},
      {"vazio.json", std::string("algo"), ""},
      {"grande.bin", std::nullopt, grande},
      {"binario.bin", std::nullopt, std::string("\0\xff\n\r", 4)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string alvo = p / c.nome;
    if (c.antes) temporario::escrever(alvo, *c.antes);
    EXPECT_EQ(gravar_atomico(alvo, c.bytes), std::nullopt);
    EXPECT_EQ(ler(alvo), c.bytes);
  }
  EXPECT_THAT(temporario::temporarios(p.caminho()), testing::IsEmpty());
}

TEST(GravarAtomico, NewFileIsPrivateReplacedFileKeepsItsMode) {
  temporario::Pasta p;
  ASSERT_EQ(gravar_atomico(p / "novo", "x"), std::nullopt);
  EXPECT_EQ(modo_de(p / "novo"), 0600u);

  temporario::escrever(p / "velho", "antigo");
  ::chmod((p / "velho").c_str(), 0644);
  ASSERT_EQ(gravar_atomico(p / "velho", "novo"), std::nullopt);
  EXPECT_EQ(modo_de(p / "velho"), 0644u);
}

TEST(GravarAtomico, PathsThatNameNoFile) {
  for (const char* c : {"", "/", "///"}) {
    SCOPED_TRACE(c);
    auto erro = gravar_atomico(c, "x");
    ASSERT_TRUE(erro);
    EXPECT_EQ(erro->texto, "caminho sem pasta");
  }
}

TEST(GravarAtomico, MissingFolderIsNotCreated) {
  temporario::Pasta p;
  auto erro = gravar_atomico(p / "nao/existe.json", "x");
  ASSERT_TRUE(erro);
  EXPECT_EQ(erro->codigo, ENOENT);
  EXPECT_THAT(erro->texto, MatchesRegex("No such file or directory \\(os error 2\\) at path \"" + p.caminho() +
                                        "/nao/\\.tmp[A-Za-z0-9]{6}\""));
  EXPECT_FALSE(std::filesystem::exists(p / "nao"));
}

TEST(GravarAtomico, FolderInPlaceOfTheTargetStaysAndNoTemporaryRemains) {
  temporario::Pasta p;
  std::filesystem::create_directory(p / "alvo");
  temporario::escrever(p / "alvo/dentro", "intacto");
  auto erro = gravar_atomico(p / "alvo", "x");
  ASSERT_TRUE(erro);
  EXPECT_EQ(erro->texto, "Is a directory (os error 21)");
  EXPECT_EQ(ler(p / "alvo/dentro"), "intacto");
  EXPECT_THAT(temporario::temporarios(p.caminho()), testing::IsEmpty());
}

// A step that fails after the temporary file exists: the target keeps its old
// bytes and the temporary file is gone.
TEST(GravarAtomico, FailureAtAnyStepLeavesTheOldFileWhole) {
  struct Caso {
    const char* etapa;
    std::function<void(ChamadasDoSistema&)> quebrar;
    std::string regex;
  };
  const Caso casos[] = {
      {"write halfway",
       [](ChamadasDoSistema& c) {
         // The first call writes a little, the next finds the disk full.
         auto vez = std::make_shared<int>(0);
         c.escrever = [vez](int fd, const void* d, std::size_t n) -> ssize_t {
           if ((*vez)++ == 0) return ::write(fd, d, std::min<std::size_t>(n, 5));
           errno = ENOSPC;
           return -1;
         };
       },
       "No space left on device \\(os error 28\\) at path \".*/\\.tmp[A-Za-z0-9]{6}\""},
      {"write of zero bytes",
       [](ChamadasDoSistema& c) { c.escrever = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
       "failed to write whole buffer at path \".*/\\.tmp[A-Za-z0-9]{6}\""},
      {"fsync",
       [](ChamadasDoSistema& c) {
         c.sincronizar = [](int) {
           errno = EIO;
           return -1;
         };
       },
       "Input/output error \\(os error 5\\)"},
      {"mode",
       [](ChamadasDoSistema& c) {
         c.mudar_modo = [](int, mode_t) {
           errno = EPERM;
           return -1;
         };
       },
       "Operation not permitted \\(os error 1\\)"},
      {"read-only target",
       [](ChamadasDoSistema& c) {
         c.acessar = [](const char*, int) {
           errno = EACCES;
           return -1;
         };
       },
       "Permission denied \\(os error 13\\)"},
      {"rename",
       [](ChamadasDoSistema& c) {
         c.renomear = [](const char*, const char*) {
           errno = EACCES;
           return -1;
         };
       },
       "Permission denied \\(os error 13\\)"},
      {"create",
       [](ChamadasDoSistema& c) {
         c.abrir = [](const char*, int, mode_t) {
           errno = EROFS;
           return -1;
         };
       },
       "Read-only file system \\(os error 30\\) at path \".*/\\.tmp[A-Za-z0-9]{6}\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.etapa);
    temporario::Pasta p;
    const std::string alvo = p / "prefs.json";
    temporario::escrever(alvo, "{\"velho\": true}");
    Falhas f;
    c.quebrar(f.chamadas());
    auto erro = gravar_atomico(alvo, std::string(100000, 'n'));
    ASSERT_TRUE(erro);
    EXPECT_THAT(erro->texto, MatchesRegex(c.regex));
    EXPECT_EQ(ler(alvo), "{\"velho\": true}");
    EXPECT_THAT(temporario::temporarios(p.caminho()), testing::IsEmpty());
  }
}

TEST(GravarAtomico, TakenNamesAreRetriedThenGivenUp) {
  temporario::Pasta p;
  Falhas f;
  int tentativas = 0;
  f.chamadas().abrir = [&](const char* c, int fl, mode_t m) {
    if (++tentativas <= 3) {
      errno = EEXIST;
      return -1;
    }
    return ::open(c, fl, m);
  };
  EXPECT_EQ(gravar_atomico(p / "a", "ok"), std::nullopt);
  EXPECT_EQ(tentativas, 4);
  EXPECT_EQ(ler(p / "a"), "ok");

  tentativas = 0;
  f.chamadas().abrir = [&](const char*, int, mode_t) {
    ++tentativas;
    errno = EEXIST;
    return -1;
  };
  auto erro = gravar_atomico(p / "b", "x");
  ASSERT_TRUE(erro);
  EXPECT_EQ(erro->texto, "too many temporary files exist at path \"" + p.caminho() + "\"");
  EXPECT_EQ(tentativas, 65536);
  EXPECT_FALSE(std::filesystem::exists(p / "b"));
}

TEST(GravarAtomico, PathsInErrorTextsAreQuotedAsText) {
  using app_lib::escrita::caminho_entre_aspas;
  EXPECT_EQ(caminho_entre_aspas("/a b/c"), "\"/a b/c\"");
  EXPECT_EQ(caminho_entre_aspas("/a\\b\"c"), "\"/a\\\\b\\\"c\"");
  EXPECT_EQ(caminho_entre_aspas("/x\xff"), "\"/x\uFFFD\"");
}

}  // namespace
