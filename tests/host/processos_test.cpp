#include "platform/processos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

TEST(Processos, OnlyAQuestionAskedForItsStatusIsSilenced) {
  struct Caso {
    bool calado;
    const char* saida;
    const char* erro;
  };
  // An installer run keeps its output for the log; a question does not
  // write to the terminal of a build run from its folder.
  for (const Caso& c : {Caso{true, "", ""}, Caso{false, "na-saida\n", "no-erro\n"}}) {
    SCOPED_TRACE(c.calado ? "calado" : "com saída");
    // Captured at the descriptor, as the child sees this process's outputs.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto r = platform::rodar_e_esperar({"sh", "-c", "echo na-saida; echo no-erro >&2; exit 3"}, c.calado);
    const std::string saida = testing::internal::GetCapturedStdout();
    const std::string erro = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<int>(r));
    EXPECT_EQ(std::get<int>(r), 3);
    EXPECT_EQ(saida, c.saida);
    EXPECT_EQ(erro, c.erro);
  }
}

TEST(Processos, AProgramThatDoesNotExistIsAnErrorText) {
  const auto r = platform::rodar_e_esperar({"kelvaro-programa-que-nao-existe"}, true);
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_FALSE(std::get<std::string>(r).empty());
}

}  // namespace
