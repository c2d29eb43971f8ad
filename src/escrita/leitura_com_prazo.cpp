#include "escrita/leitura_com_prazo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "alcance/leitura.hpp"
#include "platform/descritor.hpp"
#include "platform/log.hpp"

namespace escrita {
namespace {

constexpr std::uint64_t FILETIME_EM_1970 = 116444736000000000ULL;

std::atomic<std::uint64_t> presas{0};
enum Retorno : unsigned char { ESPERANDO = 0, ABANDONADA = 1, TERMINADA = 2 };

struct Entrega {
  std::atomic<unsigned char> estado{ESPERANDO};
  std::promise<Leitura> resposta;
};

}  // namespace

double milissegundos(std::uint64_t t) {
  if (t < FILETIME_EM_1970) return 0;
  return static_cast<double>((t - FILETIME_EM_1970) / 10000);
}

Conflito carimbo(const ArquivoLido& a) {
  return Conflito{milissegundos(a.ultima_escrita), a.tamanho, alcance::sha256_hex(a.bytes)};
}

bool pode_escrever(int fd, const Lugar& lugar) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 0222) == 0) return false;
  struct statvfs vfs {};
  if (::fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return false;
  if (::faccessat(lugar.fd(), lugar.nome.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
      (errno == EACCES || errno == EROFS || errno == EPERM))
    return false;
  return true;
}

Leitura ler_agora(const Lugar& lugar, const Ganchos& g) {
  // O_NOFOLLOW: a link put in the file's place is refused, not followed;
  // O_NONBLOCK: a FIFO put there answers at once instead of waiting for a writer.
  platform::Descritor fd(
      ::openat(lugar.fd(), lugar.nome.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    const int e = errno;
    if (e == ELOOP) return Movido{};
    return erro_de_arquivo(falha_do_sistema(e));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Io{falha_do_sistema(errno).texto};
  // A folder, FIFO, device or socket stands where the file was.
  if (!S_ISREG(st.st_mode)) return Movido{};
  if (static_cast<std::uint64_t>(st.st_size) > TETO_DE_BYTES) return MuitoGrande{};
  auto id = platform::identidade_do_descritor(fd.get());
  if (!id.ok()) return Io{falha_do_sistema(id.erro()).texto};
  ArquivoLido a;
  a.identidade = id.valor();
  a.tamanho = static_cast<std::uint64_t>(st.st_size);
  a.ultima_escrita = a.identidade.escrita;
  a.somente_leitura = g.pode_escrever ? !g.pode_escrever(fd.get(), lugar) : !pode_escrever(fd.get(), lugar);
  // One byte past the size: the read that finds the end then has room, and
  // the buffer is not grown (and copied) just to learn that nothing follows.
  a.bytes.resize(a.tamanho + 1);
  std::size_t lidos = 0;
  for (;;) {
    if (lidos == a.bytes.size()) a.bytes.resize(a.bytes.size() + 65536);
    const ssize_t n = ::read(fd.get(), a.bytes.data() + lidos, a.bytes.size() - lidos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Io{falha_do_sistema(errno).texto};
    if (n == 0) break;
    lidos += static_cast<std::size_t>(n);
  }
  a.bytes.resize(lidos);
  return a;
}

Leitura ler_com_prazo(const Lugar& lugar, const Ganchos& g) {
  const std::uint64_t agora_presas = presas.load();
  if (agora_presas >= LEITURAS_PRESAS_NO_MAXIMO) {
    platform::log_linha("[escrita] " + std::to_string(agora_presas) +
                        " leituras ainda presas depois do prazo; nenhuma nova até alguma voltar");
    return SemResposta{};
  }
  auto entrega = std::make_shared<Entrega>();
  std::future<Leitura> futuro = entrega->resposta.get_future();
  // The thread may outlive the caller and its state: it keeps its own copy.
  std::thread([entrega, lugar, g] {
    // Whatever happens to the read, the flag moves to "finished", so an
    // abandoned read always gives its count back.
    struct AoTerminar {
      Entrega& e;
      ~AoTerminar() {
        if (e.estado.exchange(TERMINADA) == ABANDONADA) presas.fetch_sub(1);
      }
    } ao_terminar{*entrega};
    try {
      if (g.antes_de_ler) g.antes_de_ler(lugar.caminho);
      entrega->resposta.set_value(ler_agora(lugar, g));
    } catch (...) {
    }
  }).detach();
  const auto prazo = g.prazo.count() > 0 ? g.prazo : std::chrono::milliseconds(PRAZO_DE_LEITURA);
  if (futuro.wait_for(prazo) == std::future_status::ready) {
    try {
      return futuro.get();
    } catch (...) {
      return SemResposta{};
    }
  }
  presas.fetch_add(1);
  unsigned char esperado = ESPERANDO;
  if (entrega->estado.compare_exchange_strong(esperado, ABANDONADA)) return SemResposta{};
  // The worker finished at this very moment: its answer, if it left one, counts.
  presas.fetch_sub(1);
  if (futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    try {
      return futuro.get();
    } catch (...) {
    }
  }
  return SemResposta{};
}

ErroEscrita conflito_do_disco(const Lugar& lugar, const Ganchos& g) {
  Leitura l = ler_com_prazo(lugar, g);
  if (auto* a = std::get_if<ArquivoLido>(&l)) return carimbo(*a);
  if (auto* e = std::get_if<ErroEscrita>(&l)) return *e;
  return Nuvem{};
}

std::uint64_t leituras_presas() { return presas.load(); }

}  // namespace escrita
