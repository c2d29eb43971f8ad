#include "platform/arquivo_regular.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// File systems whose files are made up by the kernel on each read.
constexpr std::array<long, 13> SISTEMAS_VIRTUAIS{PROC_SUPER_MAGIC,
                                                 SYSFS_MAGIC,
                                                 DEBUGFS_MAGIC,
                                                 TRACEFS_MAGIC,
                                                 SECURITYFS_MAGIC,
                                                 CGROUP_SUPER_MAGIC,
                                                 CGROUP2_SUPER_MAGIC,
                                                 BPF_FS_MAGIC,
                                                 EFIVARFS_MAGIC,
                                                 PSTOREFS_MAGIC,
                                                 static_cast<long>(0x62656570) /* configfs */,
                                                 DEVPTS_SUPER_MAGIC,
                                                 static_cast<long>(0x6e736673) /* nsfs */};

constexpr std::int64_t FILETIME_EM_1970 = 116444736000000000;
constexpr std::int64_t UNIDADES_POR_SEGUNDO = 10000000;

bool mesmo_arquivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool ArquivoAberto::legivel() const {
  if (!S_ISREG(st_.st_mode)) return false;
  struct statfs fs {};
  if (::fstatfs(fd_.get(), &fs) != 0) return false;
  return std::find(SISTEMAS_VIRTUAIS.begin(), SISTEMAS_VIRTUAIS.end(), static_cast<long>(fs.f_type)) ==
         SISTEMAS_VIRTUAIS.end();
}

// Reopening through the descriptor's own entry in /proc reaches the very file
// that was checked, even when its name now points elsewhere. Without /proc,
// the name is opened again in the folder it was found in, without following
// a link, and must still be the same file.
OuErrno<Descritor> ArquivoAberto::abrir_para_ler() const {
  constexpr int MODO = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  char proprio[64];
  std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", fd_.get());
  const int fd = ::open(proprio, MODO);
  if (fd >= 0) return Descritor(fd);
  if (errno != ENOENT) return falha(errno);
  if (!pasta_ || nome_.empty()) return falha(ENOENT);
  Descritor outro(::openat(pasta_.get(), nome_.c_str(), MODO | O_NOFOLLOW));
  if (!outro) return falha(errno == ELOOP ? ENOENT : errno);
  struct stat st {};
  if (::fstat(outro.get(), &st) != 0 || !mesmo_arquivo(st, st_) || !S_ISREG(st.st_mode))
    return falha(ENOENT);  // replaced since the check: the checked file is gone
  return outro;
}

OuErrno<ArquivoAberto::Lido> ArquivoAberto::ler(std::uint64_t teto) const {
  if (!S_ISREG(st_.st_mode)) return falha(EINVAL);
  auto aberto = abrir_para_ler();
  if (!aberto.ok()) return falha(aberto.erro());
  const auto esperado = static_cast<std::uint64_t>(std::max<off_t>(st_.st_size, 0));
  return ler_ate_o_teto(aberto.valor().get(), esperado, teto);
}

OuErrno<Descritor> ArquivoAberto::abrir_pasta() const {
  if (!S_ISDIR(st_.st_mode)) return falha(ENOTDIR);
  // "." of the opened folder is that folder, whatever its name leads to now.
  const int fd = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return falha(errno);
  return Descritor(fd);
}

std::int64_t filetime(const struct timespec& t) {
  return (static_cast<std::int64_t>(t.tv_sec) + 11644473600) * UNIDADES_POR_SEGUNDO + t.tv_nsec / 100;
}

double milissegundos_desde_1970(const struct timespec& t) {
  const std::int64_t valor = filetime(t);
  if (valor < FILETIME_EM_1970) return 0;
  const std::int64_t d = valor - FILETIME_EM_1970;
  return static_cast<double>((d / UNIDADES_POR_SEGUNDO) * 1000 + (d % UNIDADES_POR_SEGUNDO) / 10000);
}

}  // namespace platform
