#include "platform/log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using plataforma::escapar_controles;

TEST(EscaparControles, ControlsAndBrokenUtf8BecomeVisible) {
  struct Caso {
    std::string entrada, saida;
  };
  const Caso casos[] = {
      {"", ""},
      {"texto comum, ação 🙂 \\n", "texto comum, ação 🙂 \\n"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("\0\x01\x1b\x1f", 4), "\\x00\\x01\\x1b\\x1f"},
      {"\x7f", "\\x7f"},
      {"\u0080\u0085\u009b\u009f\u00a0", "\\u{80}\\u{85}\\u{9b}\\u{9f}\u00a0"},
      {"\u2028", "\u2028"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc3", "\\xc3"},                      // truncated sequence
      {"\xc3(", "\\xc3("},                    // bad continuation
      {"\xc0\xaf", "\\xc0\\xaf"},             // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},    // surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xf0\x9f\x99", "\\xf0\\x9f\\x99"},    // emoji cut short
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(escapar_controles(c.entrada), c.saida);
  }
}

TEST(LinhaWebview, EscapesBothTexts) {
  EXPECT_EQ(plataforma::linha_webview("error", "boot-errors: x"), "[webview:error] boot-errors: x");
  EXPECT_EQ(plataforma::linha_webview("", "m"), "[webview:] m");
  EXPECT_EQ(plataforma::linha_webview("info\n[saida] x", "a\r\nb"), "[webview:info\\n[saida] x] a\\r\\nb");
}

// Points the standard error stream at a temporary file for the test's life.
class ErroPadraoEmArquivo {
 public:
  ErroPadraoEmArquivo() {
    char modelo[] = "/tmp/kelvaro-log-XXXXXX";
    int fd = mkstemp(modelo);
    caminho_ = modelo;
    antigo_ = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~ErroPadraoEmArquivo() {
    dup2(antigo_, STDERR_FILENO);
    close(antigo_);
    std::remove(caminho_.c_str());
  }
  std::string conteudo() const {
    std::ifstream f(caminho_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  std::string caminho_;
  int antigo_;
};

TEST(LogLinha, WritesTheLineAndALineEnd) {
  ErroPadraoEmArquivo saida;
  plataforma::log_linha("[boot] um");
  plataforma::log_linha("");
  EXPECT_EQ(saida.conteudo(), "[boot] um\n\n");
}

TEST(LogLinha, LinesFromManyThreadsStayWhole) {
  ErroPadraoEmArquivo saida;
  constexpr int FIOS = 8, LINHAS = 200;
  std::vector<std::thread> fios;
  for (int f = 0; f < FIOS; ++f) {
    fios.emplace_back([f] {
      // Long lines: a torn write would show up as a mixed line.
      const std::string linha = "[teste] " + std::string(5000, static_cast<char>('a' + f));
      for (int i = 0; i < LINHAS; ++i) plataforma::log_linha(linha);
    });
  }
  for (auto& t : fios) t.join();

  std::istringstream linhas(saida.conteudo());
  std::string linha;
  int total = 0;
  while (std::getline(linhas, linha)) {
    ++total;
    ASSERT_EQ(linha.size(), 5008u);
    ASSERT_EQ(std::set<char>(linha.begin() + 8, linha.end()).size(), 1u);
  }
  EXPECT_EQ(total, FIOS * LINHAS);
}

TEST(LogLinha, ClosedStreamIsIgnored) {
  const int antigo = dup(STDERR_FILENO);
  close(STDERR_FILENO);
  plataforma::log_linha("ninguém lê");
  dup2(antigo, STDERR_FILENO);
  close(antigo);
  SUCCEED();
}

}  // namespace
