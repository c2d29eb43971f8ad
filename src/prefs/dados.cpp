/*
 * Finds the per-user data folder from the environment, falling back to the user database, and
 * reads files whole. Each path request goes through `pasta_de_dados`, which creates the folder if
 * needed, so a returned path has an existing parent. Failures on the way come back as an empty
 * optional.
 */
#include "prefs/dados.hpp"

#include <fcntl.h>
#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "lib/configuracao.hpp"

namespace app_lib::prefs {

namespace {

std::optional<std::string> pasta_pessoal() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home);
  // The strings in `pw` live in this buffer, so the folder is copied out before returning.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* achado = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &achado) == 0 && achado && achado->pw_dir &&
      achado->pw_dir[0] == '/') {
    return std::string(achado->pw_dir);
  }
  return std::nullopt;
}

// The XDG base-directory rules ignore a relative XDG_DATA_HOME.
std::optional<std::string> base_de_dados() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg);
  auto home = pasta_pessoal();
  if (!home) return std::nullopt;
  // `back` needs a non-empty string, which the check for a leading "/" guarantees; a home of "/"
  // gives "/.local/share", without a doubled slash.
  if (home->back() != '/') *home += '/';
  return *home + ".local/share";
}

}  // namespace

std::optional<std::string> pasta_de_dados() {
  auto base = base_de_dados();
  if (!base) return std::nullopt;
  if (base->back() != '/') *base += '/';
  std::string pasta = *base + std::string(configuracao::IDENTIFICADOR);
  if (g_mkdir_with_parents(pasta.c_str(), 0700) != 0) return std::nullopt;
  return pasta;
}

std::optional<std::string> caminho_de_dados(std::string_view nome) {
  auto pasta = pasta_de_dados();
  if (!pasta) return std::nullopt;
  return *pasta + "/" + std::string(nome);
}

std::optional<std::string> ler_arquivo_de_dados(const std::string& caminho) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would block before the type check. That
  // check uses the open descriptor, so it concerns the very file that is read.
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string conteudo;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    conteudo.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return conteudo;
}

}  // namespace app_lib::prefs
