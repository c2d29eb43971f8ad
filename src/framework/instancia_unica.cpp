#include "framework/instancia_unica.hpp"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/caminhos.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/log.hpp"

namespace framework {
namespace {

using Relogio = std::chrono::steady_clock;

constexpr char RECIBO = 'k';

std::string erro_do_sistema(const char* onde) { return std::string(onde) + ": " + platform::mensagem_do_sistema(errno); }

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
    if (r.size() > 1) return std::nullopt;  // a receipt is one byte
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

Encaminhamento decodificar_encaminhamento(std::string_view bytes, std::size_t& fora) {
  Encaminhamento e;
  fora = 0;
  std::size_t p = bytes.find('\0');
  e.pasta = std::string(bytes.substr(0, p));
  const std::size_t maximo = 1 + InstanciaUnica::MAIS_ARGUMENTOS;  // the program path too
  while (p != std::string_view::npos) {
    if (e.argumentos.size() == maximo) {
      // Each NUL from here on opens one more argument.
      fora = static_cast<std::size_t>(std::count(bytes.begin() + p, bytes.end(), '\0'));
      break;
    }
    std::size_t q = bytes.find('\0', p + 1);
    e.argumentos.emplace_back(bytes.substr(p + 1, q == std::string_view::npos ? q : q - p - 1));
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
  std::string pasta = platform::juntar_caminho(g_get_tmp_dir(), nome + "-" + std::to_string(::getuid()));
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
  caminho_ = platform::juntar_caminho(pasta, nome + ".sock");
  const std::string trava = platform::juntar_caminho(pasta, nome + ".lock");
  if (caminho_.size() >= sizeof(sockaddr_un::sun_path)) {
    erro_ = "caminho do socket longo demais: " + caminho_;
    return;
  }
  platform::Descritor ft(::open(trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!ft) {
    erro_ = erro_do_sistema("trava");
    return;
  }
  // Starts that race each other take turns here: the first binds, the others
  // find its socket.
  while (::flock(ft.get(), LOCK_EX) != 0 && errno == EINTR) {
  }

  platform::Descritor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un a = endereco(caminho_);
  if (s && ::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ::flock(ft.get(), LOCK_UN);
    ft = {};
    // A primary that stopped reading must not keep this start forever.
    timeval espera{ESPERA_DO_RECIBO_MS / 1000, 0};
    ::setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, &espera, sizeof espera);
    bool ok = escrever_tudo(s.get(), codificar_encaminhamento(meu)) && ::shutdown(s.get(), SHUT_WR) == 0;
    auto recibo = ok ? ler_ate_o_fim(s.get(), ESPERA_DO_RECIBO_MS) : std::nullopt;
    s = {};
    if (recibo && *recibo == std::string(1, RECIBO)) {
      papel_ = Papel::Encaminhada;
    } else {
      erro_ = "a instância em execução não respondeu";
    }
    return;
  }
  s = {};

  // Nobody answers: whatever socket file is there is stale.
  ::unlink(caminho_.c_str());
  escuta_ = platform::Descritor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  mode_t antiga = ::umask(077);
  bool ligado = escuta_ && ::bind(escuta_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                ::listen(escuta_.get(), 64) == 0;
  ::umask(antiga);
  if (!ligado) {
    erro_ = erro_do_sistema("socket");
    escuta_ = {};
  } else {
    papel_ = Papel::Primaria;
  }
  ::flock(ft.get(), LOCK_UN);
}

InstanciaUnica::~InstanciaUnica() {
  if (ouvinte_.joinable()) {
    const std::uint64_t um = 1;
    while (::write(despertar_.get(), &um, sizeof um) < 0 && errno == EINTR) {
    }
    ouvinte_.join();
  }
  // Deliveries still waiting in the main loop find nobody to hand to.
  receber_.reset();
  if (escuta_) {
    escuta_ = {};
    ::unlink(caminho_.c_str());
  }
}

void InstanciaUnica::ouvir(std::function<void(Encaminhamento)> receber, std::chrono::milliseconds prazo) {
  if (papel_ != Papel::Primaria || ouvinte_.joinable()) return;
  receber_ = std::make_shared<const std::function<void(Encaminhamento)>>(std::move(receber));
  despertar_ = platform::Descritor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!despertar_) {
    platform::log_linha("[instância] " + erro_do_sistema("eventfd") + "; outras aberturas não serão ouvidas");
    return;
  }
  try {
    ouvinte_ = std::thread([this, prazo] { escutar(prazo); });
  } catch (const std::system_error& e) {
    platform::log_linha(std::string("[instância] sem thread para ouvir outras aberturas: ") + e.what());
  }
}

namespace {

struct Cliente {
  platform::Descritor fd;
  Relogio::time_point prazo;
  std::string dados;
};

struct Entrega {
  std::weak_ptr<const std::function<void(Encaminhamento)>> receber;
  Encaminhamento e;
};

// Through the default main context even when no loop runs yet: the callee
// may touch GTK, which only that loop's thread may do.
void entregar_no_principal(std::weak_ptr<const std::function<void(Encaminhamento)>> receber, Encaminhamento e) {
  GSource* fonte = g_idle_source_new();
  g_source_set_priority(fonte, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      fonte,
      +[](gpointer dados) -> gboolean {
        auto* entrega = static_cast<Entrega*>(dados);
        if (auto receber = entrega->receber.lock(); receber && *receber) (*receber)(std::move(entrega->e));
        return G_SOURCE_REMOVE;
      },
      new Entrega{std::move(receber), std::move(e)}, +[](gpointer dados) { delete static_cast<Entrega*>(dados); });
  g_source_attach(fonte, nullptr);
  g_source_unref(fonte);
}

bool do_mesmo_usuario(int fd) {
  ucred cred{};
  socklen_t tam = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &tam) == 0 && cred.uid == ::getuid();
}

enum class Leitura { Aberta, Completa, Encerrada };

// Takes what the client has sent so far without waiting for more.
Leitura ler_o_que_chegou(Cliente& c) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      if (c.dados.size() + static_cast<std::size_t>(n) > InstanciaUnica::MAIOR_MENSAGEM) {
        platform::log_linha("[instância] mensagem de outra abertura passou de " +
                              std::to_string(InstanciaUnica::MAIOR_MENSAGEM >> 20) + " MiB: recusada");
        return Leitura::Encerrada;
      }
      c.dados.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return Leitura::Completa;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Leitura::Aberta;
    return Leitura::Encerrada;
  }
}

}  // namespace

void InstanciaUnica::escutar(std::chrono::milliseconds prazo) {
  std::vector<Cliente> clientes;
  std::vector<pollfd> fds;
  for (;;) {
    fds.assign({{despertar_.get(), POLLIN, 0}, {escuta_.get(), POLLIN, 0}});
    int espera = -1;
    const auto agora = Relogio::now();
    for (const auto& c : clientes) {
      fds.push_back({c.fd.get(), POLLIN, 0});
      auto resta = std::chrono::ceil<std::chrono::milliseconds>(c.prazo - agora).count();
      resta = std::max<decltype(resta)>(resta, 0);
      if (espera < 0 || resta < espera) espera = static_cast<int>(resta);
    }
    if (::poll(fds.data(), fds.size(), espera) < 0 && errno != EINTR) {
      platform::log_linha("[instância] " + erro_do_sistema("poll") + "; outras aberturas não serão ouvidas");
      break;
    }
    if (fds[0].revents) break;

    // Clients are looked at in the order poll saw them; those accepted below
    // wait for the next round.
    const std::size_t vistos = clientes.size();
    if (fds[1].revents & POLLIN) {
      for (;;) {
        platform::Descritor c(::accept4(escuta_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!c) break;
        // Only this user's own starts may hand us paths.
        if (!do_mesmo_usuario(c.get())) continue;
        clientes.push_back({std::move(c), Relogio::now() + prazo, {}});
      }
    }

    const auto depois = Relogio::now();
    for (std::size_t i = 0; i < vistos; ++i) {
      Cliente& c = clientes[i];
      Leitura l = Leitura::Aberta;
      if (fds[i + 2].revents) l = ler_o_que_chegou(c);
      if (l == Leitura::Aberta && c.prazo > depois) continue;
      // A connection closed before it sent anything is no start: a probe, or
      // a start that gave up.
      if (l == Leitura::Completa && !c.dados.empty()) {
        ::send(c.fd.get(), &RECIBO, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::size_t fora = 0;
        Encaminhamento e = decodificar_encaminhamento(c.dados, fora);
        if (fora)
          platform::log_linha("[instância] outra abertura mandou " + std::to_string(fora) +
                                " argumento(s) além dos " + std::to_string(MAIS_ARGUMENTOS) + " atendidos");
        entregar_no_principal(receber_, std::move(e));
      }
      // Answered, refused or out of time: without a receipt the other start
      // goes on by itself.
      c.fd = {};
    }
    std::erase_if(clientes, [](const Cliente& c) { return !c.fd; });
  }
}

}  // namespace framework
