#include "alcance/repositorio.hpp"

#include <sys/stat.h>

#include "platform/caminho.hpp"
#include "alcance/cerca.hpp"

namespace alcance {

namespace {

// The lexical parent, or nothing at the root or for a bare name.
std::optional<std::string> pai(const std::string& caminho) {
  const platform::Componentes c = platform::componentes(caminho);
  if (c.nomes.empty()) return std::nullopt;
  std::string s = c.absoluto ? "/" : "";
  for (std::size_t i = 0; i + 1 < c.nomes.size(); ++i) {
    if (i > 0) s += '/';
    s += c.nomes[i];
  }
  if (s.empty()) return std::nullopt;
  return s;
}

}  // namespace

std::optional<std::string> raiz_do_repositorio(std::string_view caminho, RaizesPermitidas& r) {
  std::optional<std::string> pasta = pai(alcance::normalizar(caminho, r));
  for (int i = 0; i < PASTAS_OLHADAS && pasta; ++i) {
    const std::string git = *pasta == "/" ? "/.git" : *pasta + "/.git";
    // A share nobody opened is not asked, not even for one name.
    struct stat st {};
    if (alcance::rede_permitida(git, r) && ::lstat(git.c_str(), &st) == 0) return pasta;
    pasta = pai(*pasta);
  }
  return std::nullopt;
}

}  // namespace alcance
