#include "platform/pasta_privada.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "pasta_temporaria.hpp"

namespace {

mode_t modo(const std::string& caminho) {
  struct stat st {};
  EXPECT_EQ(::lstat(caminho.c_str(), &st), 0) << caminho;
  return st.st_mode & 07777;
}

TEST(PastaPrivada, CreatedOrFoundOursItIsOnlyTheOwners) {
  temporario::Pasta base;
  const uid_t eu = ::geteuid();

  // Missing, with a missing parent: both 0700 whatever the umask.
  const mode_t antes = ::umask(0);
  const std::string nova = base / "dados/app.kelvaro.viewer";
  EXPECT_TRUE(platform::preparar_pasta_privada(nova, eu));
  ::umask(antes);
  EXPECT_EQ(modo(nova), 0700u);
  EXPECT_EQ(modo(base / "dados"), 0700u);

  // Existing and ours, as WebKit leaves it: made private, its content alone.
  const std::string aberta = base / "aberta";
  ASSERT_EQ(::mkdir(aberta.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(aberta.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((aberta + "/webview").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((aberta + "/webview").c_str(), 0755), 0);
  EXPECT_TRUE(platform::preparar_pasta_privada(aberta, eu));
  EXPECT_EQ(modo(aberta), 0700u);
  EXPECT_EQ(modo(aberta + "/webview"), 0755u);
}

TEST(PastaPrivada, WhatIsNotAFolderOfOursIsLeftAsItIs) {
  temporario::Pasta base;
  const uid_t eu = ::geteuid();

  // A link in its place: used, and neither it nor its target changed.
  const std::string alvo = base / "alvo";
  ASSERT_EQ(::mkdir(alvo.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(alvo.c_str(), 0755), 0);
  const std::string elo = base / "elo";
  ASSERT_EQ(::symlink(alvo.c_str(), elo.c_str()), 0);
  EXPECT_TRUE(platform::preparar_pasta_privada(elo, eu));
  EXPECT_EQ(modo(alvo), 0755u);

  // A link to nothing, and a file: no folder afterwards.
  const std::string solto = base / "solto";
  ASSERT_EQ(::symlink((base / "nada").c_str(), solto.c_str()), 0);
  EXPECT_FALSE(platform::preparar_pasta_privada(solto, eu));
  EXPECT_FALSE(std::filesystem::exists(base / "nada"));
  const std::string arquivo = base / "arquivo";
  { std::ofstream(arquivo) << "x"; }
  ASSERT_EQ(::chmod(arquivo.c_str(), 0644), 0);
  EXPECT_FALSE(platform::preparar_pasta_privada(arquivo, eu));
  EXPECT_EQ(modo(arquivo), 0644u);

  // Someone else's folder (the owner is a parameter, so this holds as root).
  const std::string alheia = base / "alheia";
  ASSERT_EQ(::mkdir(alheia.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(alheia.c_str(), 0755), 0);
  EXPECT_TRUE(platform::preparar_pasta_privada(alheia, eu + 1));
  EXPECT_EQ(modo(alheia), 0755u);
}

}  // namespace
