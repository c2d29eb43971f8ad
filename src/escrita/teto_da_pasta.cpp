#include "escrita/teto_da_pasta.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <memory>

namespace escrita {

std::optional<std::string> conferir_teto_da_pasta(const std::string& pasta, const std::string& arquivo,
                                                  std::uint64_t tamanho, std::uint64_t maximo) {
  struct stat st {};
  if (::lstat(arquivo.c_str(), &st) == 0) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(pasta.c_str()), ::closedir);
  if (!d) return std::nullopt;
  std::uint64_t arquivos = 0;
  std::uint64_t bytes = 0;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view nome = e->d_name;
    if (nome == "." || nome == "..") continue;
    struct stat s {};
    if (::fstatat(::dirfd(d.get()), e->d_name, &s, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(s.st_mode) || S_ISLNK(s.st_mode)) continue;
    ++arquivos;
    const auto n = static_cast<std::uint64_t>(s.st_size < 0 ? 0 : s.st_size);
    bytes = n > std::numeric_limits<std::uint64_t>::max() - bytes ? std::numeric_limits<std::uint64_t>::max()
                                                                  : bytes + n;
  }
  if (arquivos + 1 > maximo)
    return std::to_string(arquivos) + " arquivos na pasta (máximo " + std::to_string(maximo) + ")";
  const std::uint64_t total =
      tamanho > std::numeric_limits<std::uint64_t>::max() - bytes ? std::numeric_limits<std::uint64_t>::max()
                                                                  : bytes + tamanho;
  if (total > BYTES_POR_PASTA)
    return std::to_string(total) + " bytes na pasta (máximo " + std::to_string(BYTES_POR_PASTA) + ")";
  return std::nullopt;
}

}  // namespace escrita
