// The writing commands under attack: while they run, another process
// exchanges a folder inside the allowed root with a link to a folder outside
// it, so that a path text looked up twice would name two different places.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "alcance/leitura.hpp"
#include "chamador.hpp"
#include "trocador.hpp"
#include "escrita/chave.hpp"
#include "escrita/estado.hpp"
#include "escrita/retencao.hpp"
#include "escrita/trava.hpp"

namespace {

namespace fs = std::filesystem;
using framework::Json;

constexpr std::string_view SEGREDO = "-OUTSIDE-SECRET-\n";

struct Inode {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Inode&) const = default;
};

Inode inode(const std::string& c) {
  struct stat st {};
  if (::lstat(c.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

std::vector<std::string> nomes(const std::string& pasta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// root/ opened and unlocked, root/d/f.txt inside; out/f.txt outside every
// root; root/dl a link to out. The swap makes root/d the link and root/dl
// the folder, back and forth.
class CercaDaEscrita : public chamador::Comandos {
 protected:
  void SetUp() override {
    Comandos::SetUp();
    raiz = pasta / "root";
    fora = pasta / "out";
    temporario::escrever(raiz + "/d/f.txt", "inside\n");
    temporario::escrever(fora + "/f.txt", SEGREDO);
    fs::create_directory_symlink(fora, raiz + "/dl");
    permitir({raiz});
    ligar_edicao();
    app.registrar(estado);
    app.abrir("main");
    std::lock_guard lk(estado->desbloqueados.trava);
    estado->desbloqueados.dados.insert(escrita::chave_de_caminho(raiz));
    antes = inode(fora + "/f.txt");
  }

  // Runs `chamada` from six threads at once while the swap goes on; then
  // puts the folder back in its place.
  long em_corrida(const std::function<void(int)>& chamada) {
    std::atomic<long> feitas{0};
    {
      Trocador t(raiz + "/d", raiz + "/dl");
      const auto inicio = std::chrono::steady_clock::now();
      std::vector<std::jthread> fios;
      for (int i = 0; i < 6; ++i)
        fios.emplace_back([&, i] {
          for (int n = 0; seguir_correndo(inicio, feitas.load()); ++n) {
            chamada(i * 1000000 + n);
            ++feitas;
          }
        });
      fios.clear();
      EXPECT_GT(t.trocas.load(), 0);
    }
    if (fs::is_symlink(raiz + "/d")) ::renameat2(AT_FDCWD, (raiz + "/d").c_str(), AT_FDCWD, (raiz + "/dl").c_str(), RENAME_EXCHANGE);
    return feitas.load();
  }

  // Nothing outside changed, nothing was left behind inside, and no copy
  // holds the outside bytes.
  void nada_escapou() {
    EXPECT_EQ(*temporario::ler(fora + "/f.txt"), SEGREDO);
    EXPECT_TRUE(inode(fora + "/f.txt") == antes);
    EXPECT_EQ(nomes(fora), std::vector<std::string>{"f.txt"});
    EXPECT_TRUE(temporario::temporarios(raiz + "/d").empty());
    std::error_code ec;
    for (const auto& b : fs::directory_iterator(dados.arquivo("backup"), ec))
      EXPECT_NE(*temporario::ler(b.path().string()), SEGREDO) << b.path();
  }

  std::string raiz, fora;
  Inode antes;
  std::shared_ptr<escrita::EstadoEscrita> estado = std::make_shared<escrita::EstadoEscrita>();
};

TEST_F(CercaDaEscrita, SavesNeverReachTheOutsideFile) {
  const std::string f = raiz + "/d/f.txt";
  std::atomic<long> gravadas{0};
  const long feitas = em_corrida([&](int n) {
    // Overwrite: whatever is on disk is taken as seen, and kept as a copy.
    const Json base{{"modified", 0}, {"size", 0}, {"hash", "x"}};
    auto r = chamar("kl_write_file", Json{{"path", f},
                                          {"texto", "save " + std::to_string(n) + "\n"},
                                          {"base", base},
                                          {"opcoes", Json{{"sobrescrever", true}}}});
    if (r.ok) ++gravadas;
  });
  EXPECT_GT(feitas, 100);
  EXPECT_GT(gravadas.load(), 0);
  nada_escapou();
}

TEST_F(CercaDaEscrita, RecreatingNeverCreatesOutside) {
  const std::string g = raiz + "/d/g.txt";
  {
    std::lock_guard lk(estado->edicoes.trava);
    estado->edicoes.dados[escrita::chave_de_caminho(g)] = "main";
  }
  const Json formato{{"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}};
  std::atomic<long> criadas{0};
  // Removed again only inside, through the folder itself: whichever name
  // leads to it now, a file created outside stays there to be seen.
  const int dentro = ::open((raiz + "/d").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dentro, 0);
  const long feitas = em_corrida([&](int) {
    auto r = chamar("kl_write_file", Json{{"path", g},
                                          {"texto", "novo\n"},
                                          {"base", Json{{"modified", 0}, {"size", 0}, {"hash", ""}}},
                                          {"opcoes", Json{{"recriar", formato}}}});
    if (r.ok) {
      ++criadas;
      ::unlinkat(dentro, "g.txt", 0);
    }
  });
  ::close(dentro);
  EXPECT_GT(feitas, 100);
  EXPECT_GT(criadas.load(), 0);
  nada_escapou();
}

TEST_F(CercaDaEscrita, TheDiffNeverShowsTheOutsideFile) {
  const std::string f = raiz + "/d/f.txt";
  std::atomic<int> vazou{0};
  const long feitas = em_corrida([&](int) {
    auto r = chamar("kl_diff", Json{{"path", f}, {"texto", "editor\n"}});
    if (r.ok && r.valor.dump().find("OUTSIDE-SECRET") != std::string::npos) ++vazou;
  });
  EXPECT_GT(feitas, 100);
  EXPECT_EQ(vazou.load(), 0);
  nada_escapou();
}

// Another program saves the file the way a save does, renaming a new file
// over it, again and again: a save or a diff of the same path that reached
// the old file a moment before must not take it as gone.
TEST_F(CercaDaEscrita, AFileReplacedByRenameIsNeverTakenForGone) {
  const std::string f = raiz + "/d/f.txt";
  const std::string novo = raiz + "/d/novo.part";
  std::atomic<int> sumiu{0};
  std::atomic<long> feitas{0};
  {
    std::jthread rival([&](std::stop_token parar) {
      while (!parar.stop_requested()) {
        temporario::escrever(novo, "inside\n");
        ::rename(novo.c_str(), f.c_str());
      }
    });
    const auto inicio = std::chrono::steady_clock::now();
    std::vector<std::jthread> fios;
    for (int i = 0; i < 6; ++i)
      fios.emplace_back([&, i] {
        for (int n = 0; seguir_correndo(inicio, feitas.load()); ++n, ++feitas) {
          const Json base{{"modified", 0}, {"size", 0}, {"hash", "x"}};
          auto r = i % 2 ? chamar("kl_diff", Json{{"path", f}, {"texto", "x\n"}})
                         : chamar("kl_write_file", Json{{"path", f},
                                                        {"texto", std::to_string(i) + "/" + std::to_string(n) + "\n"},
                                                        {"base", base},
                                                        {"opcoes", Json{{"sobrescrever", true}}}});
          if (!r.ok && r.valor.is_object() && r.valor.value("tipo", "") == "arquivo_sumiu") ++sumiu;
        }
      });
  }
  EXPECT_GT(feitas.load(), 100);
  EXPECT_EQ(sumiu.load(), 0);
}

}  // namespace

namespace {

void envelhecer(const std::string& c) {
  struct timespec t[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
  ::utimensat(AT_FDCWD, c.c_str(), t, 0);
}

// At start, the folders the roots name lose what a killed save left there;
// a write that may still be going on, other names and subfolders stay.
TEST_F(CercaDaEscrita, StartUpClearsAbandonedTemporaryFilesWhereTheRootsAre) {
  const std::string sozinho = pasta / "solto/nota.txt";
  temporario::escrever(sozinho, "x");
  permitir({sozinho});
  const std::vector<std::string> velhos = {raiz + "/.tmpAbC123", pasta / "solto/.tmpZz9Yy8"};
  const std::vector<std::string> ficam = {raiz + "/.tmpNovo12", raiz + "/.tmpcurto", raiz + "/d/.tmpFundo1",
                                          pasta / "solto/tmpAbC123"};
  for (const auto& c : velhos) temporario::escrever(c, "meio arquivo");
  for (const auto& c : ficam) temporario::escrever(c, "fica");
  for (const auto& c : velhos) envelhecer(c);
  for (const auto& c : {ficam[1], ficam[2], ficam[3]}) envelhecer(c);
  EXPECT_EQ(escrita::limpar_temporarios_das_raizes(*raizes), 2u);
  for (const auto& c : velhos) EXPECT_FALSE(fs::exists(c)) << c;
  for (const auto& c : ficam) EXPECT_TRUE(fs::exists(c)) << c;
}

}  // namespace
