/*
 * Checks the text helpers that make log lines harmless to print, and the function that writes
 * those lines to standard error. The helpers are compared against tables of input and output. The
 * writing tests send descriptor 2 to a temporary file, log, and then read the file back, which
 * shows whether lines stay whole across threads and whether logging survives a closed stream.
 */
#include "platform/log.hpp"
#include "platform/utf8.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using platform::escapar_controles;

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
      // Separators and bidirectional controls: each of them and its neighbours.
      {"a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c"},
      {"\u2027\u202a\u202b\u202c\u202d\u202e\u202f", "\u2027\\u{202a}\\u{202b}\\u{202c}\\u{202d}\\u{202e}\u202f"},
      {"\u2065\u2066\u2067\u2068\u2069\u206a", "\u2065\\u{2066}\\u{2067}\\u{2068}\\u{2069}\u206a"},
      {"nome\u202etxt.exe", "nome\\u{202e}txt.exe"},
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

TEST(PrefixoLimitado, QuotesAtMostTwoHundredCharactersCutBetweenThem) {
  using platform::prefixo_limitado;
  const std::string a200(200, 'a');
  std::string e200;
  // Builds 200 characters in 400 bytes, so a limit that counted bytes would cut too early.
  for (int i = 0; i < 200; ++i) e200 += "é";
  struct Caso {
    std::string entrada, saida;
  };
  // The ellipsis comes on top of the limit and appears only when something was dropped: 200
  // characters pass unchanged, 201 give 200 plus the mark.
  const Caso casos[] = {
      {"", ""},
      {"kl_read_file", "kl_read_file"},
      {a200, a200},
      {a200 + "b", a200 + "…"},
      {std::string(5'000'000, 'x'), std::string(200, 'x') + "…"},
      {std::string(199, 'a') + "é", std::string(199, 'a') + "é"},  // 200 characters, 201 bytes
      {e200 + "x", e200 + "…"},
      {std::string(199, 'a') + "🙂🙂", std::string(199, 'a') + "🙂…"},
      // A byte that is no UTF-8 counts as one character and is kept as it is.
      {std::string(199, 'a') + "\xff\xfe", std::string(199, 'a') + "\xff…"},
  };
  for (const auto& c : casos) {
    // Cut short so that a failure does not print the row of five million characters.
    SCOPED_TRACE(c.entrada.substr(0, 210));
    EXPECT_EQ(prefixo_limitado(c.entrada), c.saida);
  }
  EXPECT_EQ(prefixo_limitado("abcdef", 3), "abc…");
}

TEST(LinhaWebview, EscapesBothTexts) {
  EXPECT_EQ(platform::linha_webview("error", "boot-errors: x"), "[webview:error] boot-errors: x");
  EXPECT_EQ(platform::linha_webview("", "m"), "[webview:] m");
  // Line breaks are escaped in the level as well as in the message, so neither can start what
  // looks like a second log line.
  EXPECT_EQ(platform::linha_webview("info\n[saida] x", "a\r\nb"), "[webview:info\\n[saida] x] a\\r\\nb");
}

// Points the standard error stream at a temporary file for the test's life.
class ErroPadraoEmArquivo {
 public:
  ErroPadraoEmArquivo() {
    char modelo[] = "/tmp/kelvaro-log-XXXXXX";
    int fd = mkstemp(modelo);
    // Copied only now, because mkstemp writes the real name over the X characters in the buffer.
    caminho_ = modelo;
    // Keeps a second handle on the original stream for the destructor. After dup2, descriptor 2
    // holds the file open by itself and fd can be closed.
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
    // Opens the file again by name, so reading starts at the beginning whatever the position of
    // the writing descriptor.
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
  platform::log_linha("[boot] um");
  platform::log_linha("");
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
      for (int i = 0; i < LINHAS; ++i) platform::log_linha(linha);
    });
  }
  // The file is read only after every thread has finished, otherwise the count could fall short.
  for (auto& t : fios) t.join();

  std::istringstream linhas(saida.conteudo());
  std::string linha;
  int total = 0;
  while (std::getline(linhas, linha)) {
    ++total;
    // The prefix [teste] with its space is 8 characters, plus 5000 letters. The set taken after
    // the prefix must hold one letter, because each thread writes its own.
    ASSERT_EQ(linha.size(), 5008u);
    ASSERT_EQ(std::set<char>(linha.begin() + 8, linha.end()).size(), 1u);
  }
  // 8 threads with 200 lines each make 1600, so a lost line shows even when the others are whole.
  EXPECT_EQ(total, FIOS * LINHAS);
}

TEST(LogLinha, ClosedStreamIsIgnoredAndTheNextLineStillArrives) {
  ErroPadraoEmArquivo saida;
  // Keeps the temporary file reachable while descriptor 2 is closed, so that it can be put back
  // below.
  const int aberto = dup(STDERR_FILENO);
  ASSERT_GE(aberto, 0);
  close(STDERR_FILENO);
  platform::log_linha("ninguém lê");  // must return, not block or throw
  // The restored descriptor shares its file position with the duplicate, so the later line lands
  // in the same file.
  ASSERT_EQ(dup2(aberto, STDERR_FILENO), STDERR_FILENO);
  close(aberto);
  // The failed line is dropped, not kept for later, and the log still works.
  platform::log_linha("[boot] depois");
  EXPECT_EQ(saida.conteudo(), "[boot] depois\n");
}

}  // namespace
