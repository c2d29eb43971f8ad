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

namespace plataforma {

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

std::variant<ArquivoAberto, int> ArquivoAberto::abrir(const std::string& caminho) {
  const int fd = ::open(caminho.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  return ArquivoAberto(fd, st, caminho);
}

ArquivoAberto::ArquivoAberto(ArquivoAberto&& outro) noexcept
    : fd_(std::exchange(outro.fd_, -1)), st_(outro.st_), caminho_(std::move(outro.caminho_)) {}

ArquivoAberto& ArquivoAberto::operator=(ArquivoAberto&& outro) noexcept {
  if (this != &outro) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(outro.fd_, -1);
    st_ = outro.st_;
    caminho_ = std::move(outro.caminho_);
  }
  return *this;
}

ArquivoAberto::~ArquivoAberto() {
  if (fd_ >= 0) ::close(fd_);
}

bool ArquivoAberto::legivel() const {
  if (!S_ISREG(st_.st_mode)) return false;
  struct statfs fs {};
  if (::fstatfs(fd_, &fs) != 0) return false;
  return std::find(SISTEMAS_VIRTUAIS.begin(), SISTEMAS_VIRTUAIS.end(), static_cast<long>(fs.f_type)) ==
         SISTEMAS_VIRTUAIS.end();
}

// Reopening through the descriptor's own entry in /proc reaches the very file
// that was checked, even when the name now points elsewhere. Without /proc,
// the name is opened again and must still lead to the same file.
int ArquivoAberto::abrir_para_ler() const {
  constexpr int MODO = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  char proprio[64];
  std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", fd_);
  int fd = ::open(proprio, MODO);
  if (fd >= 0 || errno != ENOENT) return fd >= 0 ? fd : -errno;
  fd = ::open(caminho_.c_str(), MODO);
  if (fd < 0) return -errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !mesmo_arquivo(st, st_) || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -ENOENT;  // replaced since the check: the checked file is gone
  }
  return fd;
}

std::variant<ArquivoAberto::Lido, int> ArquivoAberto::ler(std::uint64_t teto) {
  const int fd = abrir_para_ler();
  if (fd < 0) return -fd;
  const std::uint64_t limite = teto + 1;
  const auto esperado = static_cast<std::uint64_t>(std::max<off_t>(st_.st_size, 0));
  // One byte past the expected size, so the end is seen without growing.
  std::size_t capacidade = static_cast<std::size_t>(std::min(limite, esperado + 1));
  std::string bytes;
  bytes.resize(capacidade);
  std::size_t lidos = 0;
  for (;;) {
    if (lidos == capacidade) {
      if (capacidade >= limite) break;
      capacidade =
          static_cast<std::size_t>(std::min<std::uint64_t>(limite, std::max<std::uint64_t>(capacidade * 2, 65536)));
      bytes.resize(capacidade);
    }
    const ssize_t n = ::read(fd, bytes.data() + lidos, capacidade - lidos);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    lidos += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(lidos);
  Lido r;
  r.passou_do_teto = lidos > teto;
  r.bytes = std::move(bytes);
  return r;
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

}  // namespace plataforma
