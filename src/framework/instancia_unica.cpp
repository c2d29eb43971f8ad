#include "framework/instancia_unica.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace fw {
namespace {

constexpr std::size_t MAIOR_MENSAGEM = 16u * 1024 * 1024;
constexpr char RECIBO = 'k';

std::string erro_do_sistema(const char* onde) { return std::string(onde) + ": " + std::strerror(errno); }

bool escrever_tudo(int fd, const std::string& dados) {
  std::size_t feito = 0;
  while (feito < dados.size()) {
    ssize_t n = ::send(fd, dados.data() + feito, dados.size() - feito, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    feito += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the peer closes its writing side, waiting at most `ms`.
std::optional<std::string> ler_ate_o_fim(int fd, int ms) {
  std::string r;
  auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buf[65536];
  for (;;) {
    auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (resta.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int k = ::poll(&p, 1, static_cast<int>(resta.count()));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return std::nullopt;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return r;
    r.append(buf, static_cast<std::size_t>(n));
    if (r.size() > MAIOR_MENSAGEM) return std::nullopt;
  }
}

sockaddr_un endereco(const std::string& caminho) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, caminho.c_str(), sizeof a.sun_path - 1);
  return a;
}

}  // namespace

std::string codificar_encaminhamento(const Encaminhamento& e) {
  std::string r = e.pasta;
  for (const auto& a : e.argumentos) {
    r += '\0';
    r += a;
  }
  return r;
}

std::optional<Encaminhamento> decodificar_encaminhamento(const std::string& bytes) {
  Encaminhamento e;
  std::size_t p = bytes.find('\0');
  e.pasta = bytes.substr(0, p);
  while (p != std::string::npos) {
    std::size_t q = bytes.find('\0', p + 1);
    e.argumentos.push_back(bytes.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
    p = q;
  }
  return e;
}

std::optional<std::string> InstanciaUnica::pasta_padrao(const std::string& nome) {
  const char* run = g_getenv("XDG_RUNTIME_DIR");
  if (run && *run) {
    struct stat st {};
    if (::stat(run, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return std::string(run);
  }
  std::string pasta = std::string(g_get_tmp_dir()) + "/" + nome + "-" + std::to_string(::getuid());
  if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st {};
  // Someone else's folder of that name could hold a socket that impersonates
  // us: use it only when it is ours and closed to others.
  if (::lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return std::nullopt;
  return pasta;
}

InstanciaUnica::InstanciaUnica(const std::string& pasta, const std::string& nome, const Encaminhamento& meu) {
  caminho_ = pasta + "/" + nome + ".sock";
  const std::string trava = pasta + "/" + nome + ".lock";
  if (caminho_.size() >= sizeof(sockaddr_un::sun_path)) {
    erro_ = "caminho do socket longo demais: " + caminho_;
    return;
  }
  int ft = ::open(trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (ft < 0) {
    erro_ = erro_do_sistema("trava");
    return;
  }
  // Starts that race each other take turns here: the first binds, the others
  // find its socket.
  while (::flock(ft, LOCK_EX) != 0 && errno == EINTR) {
  }

  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a = endereco(caminho_);
  if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ::flock(ft, LOCK_UN);
    ::close(ft);
    bool ok = escrever_tudo(s, codificar_encaminhamento(meu)) && ::shutdown(s, SHUT_WR) == 0;
    auto recibo = ok ? ler_ate_o_fim(s, ESPERA_DO_RECIBO_MS) : std::nullopt;
    ::close(s);
    if (recibo && *recibo == std::string(1, RECIBO)) {
      papel_ = Papel::Encaminhada;
    } else {
      erro_ = "a instância em execução não respondeu";
    }
    return;
  }
  if (s >= 0) ::close(s);

  // Nobody answers: whatever socket file is there is stale.
  ::unlink(caminho_.c_str());
  escuta_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  mode_t antiga = ::umask(077);
  bool ligado = escuta_ >= 0 && ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                ::listen(escuta_, 64) == 0;
  ::umask(antiga);
  if (!ligado) {
    erro_ = erro_do_sistema("socket");
    if (escuta_ >= 0) ::close(escuta_);
    escuta_ = -1;
  } else {
    papel_ = Papel::Primaria;
  }
  ::flock(ft, LOCK_UN);
  ::close(ft);
}

InstanciaUnica::~InstanciaUnica() {
  if (fonte_) g_source_remove(fonte_);
  if (escuta_ >= 0) {
    ::close(escuta_);
    ::unlink(caminho_.c_str());
  }
}

void InstanciaUnica::ouvir(std::function<void(Encaminhamento)> receber) {
  if (papel_ != Papel::Primaria) return;
  receber_ = std::move(receber);
  fonte_ = g_unix_fd_add(escuta_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(ao_conectar), this);
}

int InstanciaUnica::ao_conectar(int fd, unsigned, void* dados) {
  auto* self = static_cast<InstanciaUnica*>(dados);
  for (;;) {
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) break;
    self->atender(c);
  }
  return G_SOURCE_CONTINUE;
}

void InstanciaUnica::atender(int cliente) {
  // Only this user's own starts may hand us paths.
  ucred cred{};
  socklen_t tam = sizeof cred;
  if (::getsockopt(cliente, SOL_SOCKET, SO_PEERCRED, &cred, &tam) != 0 || cred.uid != ::getuid()) {
    ::close(cliente);
    return;
  }
  auto bytes = ler_ate_o_fim(cliente, 2000);
  if (!bytes) {
    ::close(cliente);
    return;
  }
  auto e = decodificar_encaminhamento(*bytes);
  escrever_tudo(cliente, std::string(1, RECIBO));
  ::close(cliente);
  if (e && receber_) receber_(std::move(*e));
}

}  // namespace fw
