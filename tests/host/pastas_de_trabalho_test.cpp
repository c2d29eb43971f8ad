// The work folders in the temporary folder: made private and held while in
// use, removed whole without following links, and what an earlier run left
// cleared at start while a running instance's folders stay.
#include "platform/pastas_de_trabalho.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pasta_temporaria.hpp"

namespace {

namespace fs = std::filesystem;
using platform::PastaDeTrabalho;

constexpr std::string_view PREFIXO = "kelvaro-impressao-";

std::vector<std::string> nomes_em(const std::string& pasta) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(pasta)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(PastasDeTrabalho, NamesAccepted) {
  const std::pair<const char*, bool> casos[] = {
      {"kelvaro-impressao-a1B2c3", true},  {"kelvaro-impressao-000000", true},
      {"kelvaro-impressao-a1B2c", false},  {"kelvaro-impressao-a1B2c3d", false},
      {"kelvaro-impressao-a1B_c3", false}, {"Kelvaro-impressao-a1B2c3", false},
      {"kelvaro-impressao-", false},       {"kelvaro-impressao-a1B2\xC3\xA7", false},
      {"x-kelvaro-impressao-a1B2c3", false},
  };
  for (const auto& [nome, aceito] : casos)
    EXPECT_EQ(platform::nome_de_pasta_de_trabalho(nome, PREFIXO), aceito) << nome;
}

TEST(PastasDeTrabalho, AFolderIsPrivateHeldWhileInUseAndGoesWhole) {
  temporario::Pasta tmp, fora;
  temporario::escrever(fora / "alvo", "fica");
  std::string caminho;
  {
    auto criada = PastaDeTrabalho::criar(tmp.caminho(), PREFIXO);
    ASSERT_TRUE(criada.ok()) << criada.erro();
    PastaDeTrabalho pasta = std::move(criada).valor();
    caminho = pasta.caminho();
    EXPECT_EQ(fs::path(caminho).parent_path().string(), tmp.caminho());
    EXPECT_TRUE(platform::nome_de_pasta_de_trabalho(fs::path(caminho).filename().string(), PREFIXO)) << caminho;
    struct stat st {};
    ASSERT_EQ(::lstat(caminho.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // In use: another process's start finds it locked and leaves it.
    const platform::Descritor outro(::open(caminho.c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_NE(::flock(outro.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(platform::limpar_pastas_de_trabalho(tmp.caminho(), PREFIXO, [](const std::string&) {}), 0u);
    EXPECT_TRUE(fs::exists(caminho));

    // Its files, a folder inside and a link out: all go, the link's target stays.
    temporario::escrever(caminho + "/paginas.pdf", "%PDF");
    fs::create_directories(caminho + "/sub/mais");
    temporario::escrever(caminho + "/sub/mais/x", "x");
    fs::create_directory_symlink(fora.caminho(), caminho + "/sub/link");
    fs::create_symlink(fora / "alvo", caminho + "/link-arquivo");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(caminho)));
  EXPECT_EQ(nomes_em(tmp.caminho()), std::vector<std::string>{});
  EXPECT_EQ(nomes_em(fora.caminho()), std::vector<std::string>{"alvo"});
  EXPECT_EQ(temporario::ler(fora / "alvo"), "fica");

  // A temporary folder that is not there: refused with its errno.
  auto sem = PastaDeTrabalho::criar(tmp / "nao-existe", PREFIXO);
  ASSERT_FALSE(sem.ok());
  EXPECT_EQ(sem.erro(), ENOENT);
}

TEST(PastasDeTrabalho, StartClearsOnlyOurOwnLeftFoldersOfThatName) {
  temporario::Pasta tmp, fora;
  const fs::path t = tmp.caminho();
  temporario::escrever(fora / "alvo", "fica");
  // Left by a run that was killed: the laid-out document and a link inside.
  fs::create_directory(t / "kelvaro-impressao-a1B2c3");
  temporario::escrever((t / "kelvaro-impressao-a1B2c3/paginas.pdf").string(), "%PDF");
  fs::create_directory_symlink(fora.caminho(), t / "kelvaro-impressao-a1B2c3/link");
  fs::create_directory(t / "kelvaro-impressao-Zz9yY8");
  // Not ours to judge: other names, a file, a link to a folder.
  fs::create_directory(t / "kelvaro-impressao-a1B2c");
  fs::create_directory(t / "outro-a1B2c3");
  temporario::escrever((t / "kelvaro-impressao-arquiv").string(), "x");
  fs::create_directory_symlink(fora.caminho(), t / "kelvaro-impressao-q1w2e3");
  // In use by a running instance.
  auto viva = PastaDeTrabalho::criar(tmp.caminho(), PREFIXO);
  ASSERT_TRUE(viva.ok());

  std::vector<std::string> linhas;
  EXPECT_EQ(platform::limpar_pastas_de_trabalho(tmp.caminho(), PREFIXO,
                                                [&](const std::string& l) { linhas.push_back(l); }),
            2u);
  std::sort(linhas.begin(), linhas.end());
  EXPECT_EQ(linhas, (std::vector<std::string>{"sobra apagada: " + (t / "kelvaro-impressao-Zz9yY8").string(),
                                              "sobra apagada: " + (t / "kelvaro-impressao-a1B2c3").string()}));
  std::vector<std::string> ficaram{"kelvaro-impressao-a1B2c", "kelvaro-impressao-arquiv", "kelvaro-impressao-q1w2e3",
                                   "outro-a1B2c3", fs::path(viva.valor().caminho()).filename().string()};
  std::sort(ficaram.begin(), ficaram.end());
  EXPECT_EQ(nomes_em(tmp.caminho()), ficaram);
  EXPECT_TRUE(fs::is_symlink(t / "kelvaro-impressao-q1w2e3"));
  EXPECT_EQ(temporario::ler(fora / "alvo"), "fica");

  // No temporary folder: nothing to do, nothing said.
  linhas.clear();
  EXPECT_EQ(platform::limpar_pastas_de_trabalho(tmp / "nao-existe", PREFIXO,
                                                [&](const std::string& l) { linhas.push_back(l); }),
            0u);
  EXPECT_TRUE(linhas.empty());
}

}  // namespace
