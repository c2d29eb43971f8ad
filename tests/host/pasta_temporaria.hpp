#pragma once
// Real temporary folders for tests that touch the disk, and a data folder
// ($XDG_DATA_HOME) pointed at one of them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace temporario {

class Pasta {
 public:
  Pasta() {
    std::string modelo = (std::filesystem::temp_directory_path() / "kelvaro-teste-XXXXXX").string();
    char* feito = ::mkdtemp(modelo.data());
    if (feito == nullptr) ADD_FAILURE() << "mkdtemp falhou";
    // Canonical already, so paths compare equal to what the host resolves.
    caminho_ = std::filesystem::canonical(modelo).string();
  }
  ~Pasta() {
    std::error_code ec;
    std::filesystem::remove_all(caminho_, ec);
  }
  Pasta(const Pasta&) = delete;
  Pasta& operator=(const Pasta&) = delete;

  const std::string& caminho() const { return caminho_; }
  std::string operator/(std::string_view nome) const { return caminho_ + "/" + std::string(nome); }

 private:
  std::string caminho_;
};

// Sets an environment variable for the life of the object.
class Variavel {
 public:
  Variavel(const char* nome, const std::optional<std::string>& valor) : nome_(nome) {
    if (const char* v = std::getenv(nome)) antigo_ = v;
    if (valor) {
      ::setenv(nome, valor->c_str(), 1);
    } else {
      ::unsetenv(nome);
    }
  }
  ~Variavel() {
    if (antigo_) {
      ::setenv(nome_, antigo_->c_str(), 1);
    } else {
      ::unsetenv(nome_);
    }
  }

 private:
  const char* nome_;
  std::optional<std::string> antigo_;
};

// A fresh per-user data folder: $XDG_DATA_HOME points into a temporary folder.
class Dados {
 public:
  Dados() : xdg_("XDG_DATA_HOME", raiz_ / "dados") {}
  std::string pasta() const { return raiz_ / "dados/app.kelvaro.viewer"; }
  std::string arquivo(std::string_view nome) const { return pasta() + "/" + std::string(nome); }
  const Pasta& raiz() const { return raiz_; }

 private:
  Pasta raiz_;
  Variavel xdg_;
};

inline std::optional<std::string> ler(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void escrever(const std::string& caminho, std::string_view conteudo) {
  std::filesystem::create_directories(std::filesystem::path(caminho).parent_path());
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << conteudo;
}

// A file of `tamanho` bytes that holds no data: a hole of gigabytes costs no
// disk, and only a reader that reads it all pays for it.
inline constexpr std::uint64_t GIGABYTES_ESPARSOS = 4ull << 30;
inline void escrever_esparso(const std::string& caminho, std::uint64_t tamanho = GIGABYTES_ESPARSOS) {
  escrever(caminho, "");
  std::filesystem::resize_file(caminho, tamanho);
}

// The peak resident memory of this process so far, in bytes: a reader that
// read such a file whole shows there.
inline std::uint64_t pico_de_memoria() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<std::uint64_t>(r.ru_maxrss) * 1024;
}

// Names in a folder that begin with ".tmp": what a failed write would leave.
inline std::vector<std::string> temporarios(const std::string& pasta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
    const std::string nome = e.path().filename().string();
    if (nome.starts_with(".tmp")) r.push_back(nome);
  }
  return r;
}

// Points the standard error stream at a file while it lives; `texto()` gives
// what was written so far.
class ErroPadrao {
 public:
  ErroPadrao() {
    arquivo_ = pasta_ / "stderr";
    const int fd = ::open(arquivo_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::fflush(stderr);
    antigo_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~ErroPadrao() {
    std::fflush(stderr);
    ::dup2(antigo_, STDERR_FILENO);
    ::close(antigo_);
  }
  std::string texto() const { return ler(arquivo_).value_or(""); }

 private:
  Pasta pasta_;
  std::string arquivo_;
  int antigo_ = -1;
};

}  // namespace temporario
