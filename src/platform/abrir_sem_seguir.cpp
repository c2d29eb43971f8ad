#include "platform/abrir_sem_seguir.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace platform {

namespace {

constexpr int SO_NOMEAR = O_PATH | O_NOFOLLOW | O_CLOEXEC;
constexpr int PARA_LISTAR = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

OuErrno<Descritor> resultado(int fd) {
  if (fd < 0) return falha(errno);
  return Descritor(fd);
}

// Set once a call showed that the kernel (or a sandbox in front of it) has no
// openat2, so later walks go straight to the fallback.
std::atomic<bool> sem_openat2{false};

bool pede_outro_caminho(int erro) {
  // ENOSYS: an older kernel; EPERM: a seccomp filter that does not know the
  // call; E2BIG and EINVAL: a kernel that knows the call but not a flag;
  // ENAMETOOLONG: a relative path beyond what one call takes, which the walk
  // one name at a time does not mind.
  return erro == ENOSYS || erro == EPERM || erro == E2BIG || erro == EINVAL || erro == ENAMETOOLONG;
}

}  // namespace

OuErrno<Descritor> abrir_raiz_do_sistema() {
  return resultado(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

OuErrno<Descritor> abrir_nome(int pasta, std::string_view nome) {
  if (nome.empty() || nome == "." || nome == ".." || nome.find('/') != std::string_view::npos ||
      nome.find('\0') != std::string_view::npos)
    return falha(EINVAL);
  const std::string texto(nome);
  return resultado(::openat(pasta, texto.c_str(), SO_NOMEAR));
}

OuErrno<Descritor> abrir_pai(int pasta) {
  return resultado(::openat(pasta, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

OuErrno<std::string> ler_link(int link, const struct stat& st) {
  // Some file systems report no size for a link; a target is never longer
  // than PATH_MAX. One byte more shows that nothing was cut.
  const auto tamanho = static_cast<std::size_t>(st.st_size > PATH_MAX ? st.st_size : PATH_MAX) + 1;
  std::string alvo(tamanho, '\0');
  const ssize_t n = ::readlinkat(link, "", alvo.data(), alvo.size());
  if (n < 0) return falha(errno);
  if (static_cast<std::size_t>(n) >= alvo.size()) return falha(ENAMETOOLONG);
  if (n == 0) return falha(ENOENT);
  alvo.resize(static_cast<std::size_t>(n));
  return alvo;
}

std::optional<std::string> nome_no_sistema(int fd) {
  char proprio[64];
  std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", fd);
  std::string nome(PATH_MAX + 1, '\0');
  const ssize_t n = ::readlink(proprio, nome.data(), nome.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= nome.size() || nome[0] != '/') return std::nullopt;
  nome.resize(static_cast<std::size_t>(n));
  return nome;
}

OuErrno<Descritor> abrir_pasta_abaixo(int raiz, std::string_view relativo) {
  if (relativo.empty()) return resultado(::openat(raiz, ".", PARA_LISTAR & ~O_NOFOLLOW));
  if (!sem_openat2.load(std::memory_order_relaxed)) {
    const std::string texto(relativo);
    open_how como{};
    como.flags = PARA_LISTAR;
    como.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, raiz, texto.c_str(), &como, sizeof como);
    if (fd >= 0) return Descritor(static_cast<int>(fd));
    const int erro = errno;
    if (!pede_outro_caminho(erro)) return falha(erro);
    if (erro == ENOSYS || erro == EPERM) sem_openat2.store(true, std::memory_order_relaxed);
  }
  return abrir_pasta_abaixo_nome_a_nome(raiz, relativo);
}

OuErrno<Descritor> abrir_pasta_abaixo_nome_a_nome(int raiz, std::string_view relativo) {
  if (relativo.empty()) return resultado(::openat(raiz, ".", PARA_LISTAR & ~O_NOFOLLOW));
  Descritor atual;
  int de = raiz;
  std::size_t i = 0;
  for (;;) {
    std::size_t fim = relativo.find('/', i);
    const bool ultimo = fim == std::string_view::npos;
    if (ultimo) fim = relativo.size();
    const std::string_view nome = relativo.substr(i, fim - i);
    if (nome.empty() || nome == "." || nome == ".." || nome.find('\0') != std::string_view::npos) return falha(EINVAL);
    const std::string texto(nome);
    // O_NOFOLLOW with O_DIRECTORY fails on a link: each step is a real folder.
    const int fd = ::openat(de, texto.c_str(), ultimo ? PARA_LISTAR : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd < 0) return falha(errno);
    atual = Descritor(fd);
    if (ultimo) return atual;
    de = atual.get();
    i = fim + 1;
  }
}

}  // namespace platform
