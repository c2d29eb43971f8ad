#include "platform/processos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

struct Corrida {
  std::variant<int, std::string> resultado;
  std::string saida;
  std::string erro;
};

// Runs a program that writes to both of its outputs and exits with 3, with
// this process's own outputs captured at the descriptor, as a child sees them.
Corrida correr_falante(bool calado) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Corrida c{platform::rodar_e_esperar({"sh", "-c", "echo na-saida; echo no-erro >&2; exit 3"}, calado), "", ""};
  c.saida = testing::internal::GetCapturedStdout();
  c.erro = testing::internal::GetCapturedStderr();
  return c;
}

TEST(Processos, AQuestionAskedForItsStatusWritesNothingToOurOutput) {
  const auto c = correr_falante(true);
  ASSERT_TRUE(std::holds_alternative<int>(c.resultado));
  EXPECT_EQ(std::get<int>(c.resultado), 3);
  EXPECT_EQ(c.saida, "");
  EXPECT_EQ(c.erro, "");
}

TEST(Processos, AnInstallerRunKeepsItsOutputForTheLog) {
  const auto c = correr_falante(false);
  ASSERT_TRUE(std::holds_alternative<int>(c.resultado));
  EXPECT_EQ(std::get<int>(c.resultado), 3);
  EXPECT_EQ(c.saida, "na-saida\n");
  EXPECT_EQ(c.erro, "no-erro\n");
}

TEST(Processos, AProgramThatDoesNotExistIsAnErrorText) {
  const auto r = platform::rodar_e_esperar({"kelvaro-programa-que-nao-existe"}, true);
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_FALSE(std::get<std::string>(r).empty());
}

}  // namespace
