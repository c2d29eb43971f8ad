#include "escrita/teto_da_pasta.hpp"
#include "escrita/textos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace escrita {
namespace {

std::uint64_t somar(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// What the folder's listing counts: its own files, not subfolders or links.
bool contado(const struct stat& st) { return !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode); }

}  // namespace

std::optional<std::string> conferir_teto_da_pasta(const std::string& pasta, const std::string& alvo,
                                                  std::uint64_t novo, std::uint64_t limite_de_arquivos) {
  struct stat st {};
  // A replacement adds no file, but its new size takes the old one's place:
  // otherwise rewriting the same few files could grow the folder without end.
  std::optional<std::uint64_t> substituido;
  if (::lstat(alvo.c_str(), &st) == 0 && contado(st)) substituido = static_cast<std::uint64_t>(st.st_size);
  DIR* d = ::opendir(pasta.c_str());
  if (!d) return std::nullopt;
  std::uint64_t arquivos = 0, bytes = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view nome = e->d_name;
    if (nome == "." || nome == "..") continue;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!contado(st)) continue;
    ++arquivos;
    bytes = somar(bytes, static_cast<std::uint64_t>(st.st_size));
  }
  ::closedir(d);
  if (!substituido && arquivos + 1 > limite_de_arquivos)
    return ARQUIVOS_NA_PASTA.com({std::to_string(arquivos), std::to_string(limite_de_arquivos)});
  // A replacement no larger than what it replaces never makes things worse,
  // even in a folder already over the ceiling.
  if (substituido && novo <= *substituido) return std::nullopt;
  const std::uint64_t total = somar(substituido ? bytes - std::min(bytes, *substituido) : bytes, novo);
  if (total > TETO_DE_BYTES_DA_PASTA)
    return BYTES_NA_PASTA.com({std::to_string(total), std::to_string(TETO_DE_BYTES_DA_PASTA)});
  return std::nullopt;
}

}  // namespace escrita
