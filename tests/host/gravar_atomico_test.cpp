#include "platform/gravar_atomico.hpp"
#include "platform/texto_do_caminho.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "pasta_temporaria.hpp"

namespace {

using platform::ChamadasDoSistema;
using platform::gravar_atomico;
using temporario::ler;
using testing::MatchesRegex;

mode_t modo_de(const std::string& caminho) {
  struct stat st {};
  ::stat(caminho.c_str(), &st);
  return st.st_mode & 07777;
}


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
    ChamadasDoSistema chamadas = platform::chamadas_reais();
    c.quebrar(chamadas);
    auto erro = gravar_atomico(alvo, std::string(100000, 'n'), chamadas);
    ASSERT_TRUE(erro);
    EXPECT_THAT(erro->texto, MatchesRegex(c.regex));
    EXPECT_EQ(ler(alvo), "{\"velho\": true}");
    EXPECT_THAT(temporario::temporarios(p.caminho()), testing::IsEmpty());
  }
}

TEST(GravarAtomico, TakenNamesAreRetriedThenGivenUp) {
  temporario::Pasta p;
  ChamadasDoSistema chamadas = platform::chamadas_reais();
  int tentativas = 0;
  chamadas.abrir = [&](const char* c, int fl, mode_t m) {
    if (++tentativas <= 3) {
      errno = EEXIST;
      return -1;
    }
    return ::open(c, fl, m);
  };
  EXPECT_EQ(gravar_atomico(p / "a", "ok", chamadas), std::nullopt);
  EXPECT_EQ(tentativas, 4);
  EXPECT_EQ(ler(p / "a"), "ok");

  tentativas = 0;
  chamadas.abrir = [&](const char*, int, mode_t) {
    ++tentativas;
    errno = EEXIST;
    return -1;
  };
  auto erro = gravar_atomico(p / "b", "x", chamadas);
  ASSERT_TRUE(erro);
  EXPECT_EQ(erro->texto, "too many temporary files exist at path \"" + p.caminho() + "\"");
  EXPECT_EQ(tentativas, 65536);
  EXPECT_FALSE(std::filesystem::exists(p / "b"));
}

// A data file that is a link (say, into a synced folder) stays a link: the
// file at the end of its links takes the new bytes, and no temporary file is
// left in either folder.
TEST(GravarAtomico, ALinkIsWrittenThroughAndStays) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> links;  // link name → what it holds
    std::optional<std::string> antes;                      // of the final file, "longe/alvo.json"
  };
  const Caso casos[] = {
      {"absolute", {{"dados/prefs.json", "@/longe/alvo.json"}}, "velho"},
      {"relative", {{"dados/prefs.json", "../longe/alvo.json"}}, "velho"},
      {"chain", {{"dados/prefs.json", "elo"}, {"dados/elo", "../longe/alvo.json"}}, "velho"},
      {"dangling: the target is created", {{"dados/prefs.json", "../longe/alvo.json"}}, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    temporario::Pasta p;
    std::filesystem::create_directories(p / "dados");
    std::filesystem::create_directories(p / "longe");
    if (c.antes) temporario::escrever(p / "longe/alvo.json", *c.antes);
    if (c.antes) ::chmod((p / "longe/alvo.json").c_str(), 0640);
    for (const auto& [link, destino] : c.links) {
      const std::string d = destino.starts_with('@') ? p.caminho() + destino.substr(1) : destino;
      std::filesystem::create_symlink(d, p / link);
    }
    ASSERT_EQ(gravar_atomico(p / "dados/prefs.json", "novo"), std::nullopt);
    EXPECT_EQ(ler(p / "longe/alvo.json"), "novo");
    EXPECT_EQ(modo_de(p / "longe/alvo.json"), c.antes ? 0640u : 0600u);
    for (const auto& [link, destino] : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(p / link)) << link;
      const std::string d = destino.starts_with('@') ? p.caminho() + destino.substr(1) : destino;
      EXPECT_EQ(std::filesystem::read_symlink(p / link).string(), d);
    }
    EXPECT_THAT(temporario::temporarios(p / "dados"), testing::IsEmpty());
    EXPECT_THAT(temporario::temporarios(p / "longe"), testing::IsEmpty());
  }
}

TEST(GravarAtomico, ALinkLoopIsRefusedAndLeftAsItWas) {
  temporario::Pasta p;
  std::filesystem::create_symlink("b", p / "a");
  std::filesystem::create_symlink("a", p / "b");
  auto erro = gravar_atomico(p / "a", "x");
  ASSERT_TRUE(erro);
  EXPECT_EQ(erro->codigo, ELOOP);
  EXPECT_EQ(erro->texto, "Too many levels of symbolic links (os error 40) at path \"" + (p / "a") + "\"");
  EXPECT_EQ(std::filesystem::read_symlink(p / "a"), "b");
  EXPECT_THAT(temporario::temporarios(p.caminho()), testing::IsEmpty());
}

// A rename puts a regular file in the place of whatever it lands on: a FIFO,
// a socket or a device (for root, /dev/zero through a link in the data
// folder) would be gone. Only a regular file is replaced, and nothing is
// created beside what stands there instead.
TEST(GravarAtomico, OnlyARegularFileIsEverReplaced) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> links;  // link name → what it holds
    const char* fila;                                       // where a FIFO is made, if anywhere
    const char* pasta;                                      // where a folder is made, if anywhere
    const char* recusado;                                   // what the error names; null: written
  };
  const Caso casos[] = {
      {"a FIFO in place", {}, "dados/prefs.json", nullptr, "dados/prefs.json"},
      {"a link to a FIFO elsewhere", {{"dados/prefs.json", "../longe/fila"}}, "longe/fila", nullptr,
       "dados/../longe/fila"},
      {"a chain to a FIFO", {{"dados/prefs.json", "elo"}, {"dados/elo", "../longe/fila"}}, "longe/fila", nullptr,
       "dados/../longe/fila"},
      {"a link to a folder", {{"dados/prefs.json", "../longe/pasta"}}, nullptr, "longe/pasta", ""},
      {"a link to a regular file", {{"dados/prefs.json", "../longe/alvo.json"}}, nullptr, nullptr, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    temporario::Pasta p;
    std::filesystem::create_directories(p / "dados");
    std::filesystem::create_directories(p / "longe");
    temporario::escrever(p / "longe/alvo.json", "velho");
    if (c.fila) ASSERT_EQ(::mkfifo((p / c.fila).c_str(), 0600), 0);
    if (c.pasta) std::filesystem::create_directories(p / c.pasta);
    for (const auto& [link, destino] : c.links) std::filesystem::create_symlink(destino, p / link);

    auto erro = gravar_atomico(p / "dados/prefs.json", "novo");
    if (!c.recusado) {
      EXPECT_EQ(erro, std::nullopt);
      EXPECT_EQ(ler(p / "longe/alvo.json"), "novo");
    } else if (*c.recusado == '\0') {
      ASSERT_TRUE(erro);
      EXPECT_EQ(erro->texto, "Is a directory (os error 21)");
    } else {
      ASSERT_TRUE(erro);
      EXPECT_EQ(erro->codigo, std::nullopt);
      EXPECT_EQ(erro->texto, "não é um arquivo comum: \"" + (p / c.recusado) + "\"");
    }
    if (c.fila) EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(p / c.fila)));
    if (c.pasta) EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(p / c.pasta)));
    for (const auto& [link, destino] : c.links) EXPECT_EQ(std::filesystem::read_symlink(p / link), destino);
    EXPECT_THAT(temporario::temporarios(p / "dados"), testing::IsEmpty());
    EXPECT_THAT(temporario::temporarios(p / "longe"), testing::IsEmpty());
  }
}

// What a crash between creating and renaming leaves: removed at start when it
// is more than a minute old and is one of ours.
TEST(TemporariosAbandonados, OnlyOldRegularFilesOfOurPatternInTheFolderItselfGo) {
  using namespace std::chrono_literals;
  temporario::Pasta p;
  const auto velho = std::filesystem::file_time_type::clock::now() - 2min;
  struct Caso {
    std::string nome;
    bool velho;
    bool some;
  };
  const Caso arquivos[] = {
      {".tmpAbC123", true, true},    {".tmp000000", true, true},    {".tmpXyZ789", false, false},
      {".tmpAbC12", true, false},    {".tmpAbC1234", true, false},  {".tmpAb-123", true, false},
      {".TMPAbC123", true, false},   {"x.tmpAbC123", true, false},  {"prefs.json", true, false},
      {"sub/.tmpOld001", true, false},
  };
  for (const auto& a : arquivos) {
    temporario::escrever(p / a.nome, "x");
    if (a.velho) std::filesystem::last_write_time(p / a.nome, velho);
  }
  // Not regular files, however old.
  std::filesystem::create_directory(p / ".tmpDir001");
  std::filesystem::last_write_time(p / ".tmpDir001", velho);
  std::filesystem::create_symlink(p / "prefs.json", p / ".tmpLnk001");
  const struct timespec tempos[2] = {{0, UTIME_OMIT}, {1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (p / ".tmpLnk001").c_str(), tempos, AT_SYMLINK_NOFOLLOW), 0);
  ASSERT_EQ(::mkfifo((p / ".tmpFif001").c_str(), 0600), 0);
  std::filesystem::last_write_time(p / ".tmpFif001", velho);

  std::string log;
  {
    temporario::ErroPadrao capturado;
    platform::remover_temporarios_abandonados(p.caminho());
    log = capturado.texto();
  }
  for (const auto& a : arquivos) EXPECT_EQ(std::filesystem::exists(p / a.nome), !a.some) << a.nome;
  for (const char* n : {".tmpDir001", ".tmpLnk001", ".tmpFif001"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(p / n))) << n;
  // One line per file removed, in the folder's listing order.
  std::vector<std::string> linhas;
  std::istringstream fluxo(log);
  for (std::string l; std::getline(fluxo, l);) linhas.push_back(l);
  EXPECT_THAT(linhas, testing::UnorderedElementsAre("[escrita] temporário abandonado removido: " + (p / ".tmp000000"),
                                                    "[escrita] temporário abandonado removido: " + (p / ".tmpAbC123")));

  // A folder that cannot be listed is no failure.
  platform::remover_temporarios_abandonados(p / "nao-existe");
}

TEST(GravarAtomico, PathsInErrorTextsAreQuotedAsText) {
  using platform::caminho_entre_aspas;
  EXPECT_EQ(caminho_entre_aspas("/a b/c"), "\"/a b/c\"");
  EXPECT_EQ(caminho_entre_aspas("/a\\b\"c"), "\"/a\\\\b\\\"c\"");
  EXPECT_EQ(caminho_entre_aspas("/x\xff"), "\"/x\uFFFD\"");
}

}  // namespace

namespace {

// The real calls, each counting its uses under its name.
ChamadasDoSistema contadas(std::map<std::string, int>& usos) {
  ChamadasDoSistema c = platform::chamadas_reais();
  auto contar = [&usos](const char* nome, auto real) {
    return [&usos, nome, real](auto... a) {
      ++usos[nome];
      return real(a...);
    };
  };
  c.abrir = contar("abrir", c.abrir);
  c.escrever = contar("escrever", c.escrever);
  c.sincronizar = contar("sincronizar", c.sincronizar);
  c.mudar_modo = contar("mudar_modo", c.mudar_modo);
  c.acessar = contar("acessar", c.acessar);
  c.renomear = contar("renomear", c.renomear);
  c.estado_sem_seguir = contar("estado_sem_seguir", c.estado_sem_seguir);
  c.ler_link = contar("ler_link", c.ler_link);
  c.estado_do_descritor = contar("estado_do_descritor", c.estado_do_descritor);
  c.mudar_dono = contar("mudar_dono", c.mudar_dono);
  c.apagar = contar("apagar", c.apagar);
  c.fechar = contar("fechar", c.fechar);
  c.abrir_pasta = contar("abrir_pasta", c.abrir_pasta);
  return c;
}

}  // namespace

// A test that replaces the calls sees everything the write asks of the
// system: nothing reaches the system past the seam.
TEST(GravarAtomico, EverySystemCallGoesThroughTheCallsGiven) {
  temporario::Pasta p;
  temporario::escrever(p / "alvo.json", "velho");
  std::filesystem::create_symlink("alvo.json", p / "elo.json");
  std::map<std::string, int> usos;
  const ChamadasDoSistema c = contadas(usos);
  ASSERT_EQ(gravar_atomico(p / "elo.json", "novo", c), std::nullopt);
  EXPECT_EQ(ler(p / "alvo.json"), "novo");
  // Undoing a failed write removes and closes the temporary file.
  ChamadasDoSistema sem_renomear = c;
  sem_renomear.renomear = [&usos](const char*, const char*) {
    ++usos["renomear"];
    errno = EXDEV;
    return -1;
  };
  ASSERT_TRUE(gravar_atomico(p / "elo.json", "outro", sem_renomear));
  EXPECT_EQ(ler(p / "alvo.json"), "novo");
  EXPECT_THAT(temporario::temporarios(p.caminho()), testing::IsEmpty());

  for (const char* nome : {"abrir", "escrever", "sincronizar", "mudar_modo", "acessar", "renomear",
                           "estado_sem_seguir", "ler_link", "estado_do_descritor", "apagar", "fechar",
                           "abrir_pasta"})
    EXPECT_GT(usos[nome], 0) << nome;
  // Only asked when the new file's owner differs from the old one's.
  EXPECT_EQ(usos["mudar_dono"], 0);
}

// Refusals of the calls that do not decide the outcome of the write.
TEST(GravarAtomico, SideCallsThatFailAreAnsweredSoundly) {
  struct Caso {
    const char* etapa;
    std::function<void(ChamadasDoSistema&)> quebrar;
    std::optional<std::string> erro;  // nothing: the write succeeds
  };
  auto recusar = [](int e) {
    return [e](auto...) {
      errno = e;
      return -1;
    };
  };
  const Caso casos[] = {
      {"reading the link", [&](ChamadasDoSistema& c) { c.ler_link = recusar(EIO); },
       "Input/output error (os error 5) at path \"{p}/elo.json\""},
      // A folder that cannot be flushed still holds the whole new file.
      {"opening the folder", [&](ChamadasDoSistema& c) { c.abrir_pasta = recusar(EMFILE); }, std::nullopt},
      {"the new file's owner", [&](ChamadasDoSistema& c) { c.estado_do_descritor = recusar(EIO); }, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.etapa);
    temporario::Pasta p;
    temporario::escrever(p / "alvo.json", "velho");
    ::chmod((p / "alvo.json").c_str(), 0640);
    std::filesystem::create_symlink("alvo.json", p / "elo.json");
    ChamadasDoSistema chamadas = platform::chamadas_reais();
    c.quebrar(chamadas);
    const auto erro = gravar_atomico(p / "elo.json", "novo", chamadas);
    if (c.erro) {
      ASSERT_TRUE(erro);
      std::string esperado = *c.erro;
      esperado.replace(esperado.find("{p}"), 3, p.caminho());
      EXPECT_EQ(erro->texto, esperado);
      EXPECT_EQ(ler(p / "alvo.json"), "velho");
    } else {
      EXPECT_EQ(erro, std::nullopt);
      EXPECT_EQ(ler(p / "alvo.json"), "novo");
      EXPECT_EQ(modo_de(p / "alvo.json"), 0640u);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(p / "elo.json"));
    EXPECT_THAT(temporario::temporarios(p.caminho()), testing::IsEmpty());
  }
}
