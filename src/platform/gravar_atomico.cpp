#include "platform/gravar_atomico.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/textos.hpp"
#include "platform/caminhos.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/log.hpp"
#include "platform/resultado.hpp"
#include "platform/texto_do_caminho.hpp"

namespace platform {

namespace {

constexpr std::size_t NOMES_TENTADOS = 65536;
constexpr char LETRAS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view PREFIXO_TEMPORARIO = ".tmp";
constexpr std::size_t LETRAS_DO_TEMPORARIO = 6;
// As the kernel counts when it follows links itself.
constexpr int SALTOS_DE_LINK = 40;

const ChamadasDoSistema& reais() {
  static const ChamadasDoSistema r = chamadas_reais();
  return r;
}

// The folder the temporary file goes into: "" for a bare relative name (the
// current folder), nothing when the path names no file at all.
std::optional<std::string> pasta_de(const std::string& caminho) {
  std::size_t fim = caminho.find_last_not_of('/');
  if (fim == std::string::npos) return std::nullopt;  // "" or only slashes
  const std::size_t barra = caminho.rfind('/', fim);
  if (barra == std::string::npos) return std::string();
  if (barra == 0) return std::string("/");
  return caminho.substr(0, barra);
}

ErroDeGravacao erro_do_sistema(int codigo) { return {codigo, texto_do_sistema(codigo)}; }

ErroDeGravacao erro_em(int codigo, const std::string& caminho) {
  return {codigo, texto_do_sistema(codigo) + " at path " + caminho_entre_aspas(caminho)};
}

// Where a write of `caminho` lands: the file at the end of its chain of
// symbolic links (which need not exist yet), or `caminho` itself when it is
// no link. Replacing the link by a regular file would quietly undo a user's
// choice to keep the file elsewhere (a synced or versioned folder); the new
// file goes beside the target instead, so the rename stays within one folder
// and one file system. An errno when a link cannot be read or the chain does
// not end.
OuErrno<std::string> destino_final(const ChamadasDoSistema& sys, const std::string& caminho) {
  std::string atual = caminho;
  for (int saltos = 0;; ++saltos) {
    struct stat st {};
    if (sys.estado_sem_seguir(atual.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return atual;
    if (saltos == SALTOS_DE_LINK) return falha(ELOOP);
    char alvo[PATH_MAX + 1];
    const ssize_t n = sys.ler_link(atual.c_str(), alvo, sizeof alvo);
    if (n < 0) return falha(errno);
    if (static_cast<std::size_t>(n) >= sizeof alvo) return falha(ENAMETOOLONG);
    std::string proximo(alvo, static_cast<std::size_t>(n));
    if (proximo.empty()) return falha(ENOENT);
    if (proximo.front() != '/') {
      const std::optional<std::string> pasta = pasta_de(atual);
      proximo = juntar_caminho(pasta.value_or(std::string()), proximo);
    }
    atual = std::move(proximo);
  }
}

// Data files live in folders of our own; a failed flush of the folder after
// the rename leaves a whole file in place, so it is not reported.
void sincronizar_pasta(const ChamadasDoSistema& sys, const std::string& pasta) {
  const int fd = sys.abrir_pasta(pasta.empty() ? "." : pasta.c_str());
  if (fd < 0) return;
  sys.sincronizar(fd);
  sys.fechar(fd);
}

}  // namespace

ChamadasDoSistema chamadas_reais() {
  return {
      [](const char* c, int f, mode_t m) { return ::open(c, f, m); },
      [](int fd, const void* d, std::size_t n) { return ::write(fd, d, n); },
      [](int fd) { return ::fsync(fd); },
      [](int fd, mode_t m) { return ::fchmod(fd, m); },
      [](const char* c, int m) { return ::faccessat(AT_FDCWD, c, m, AT_EACCESS); },
      [](const char* de, const char* para) { return ::rename(de, para); },
      [](const char* c, struct stat* st) { return ::lstat(c, st); },
      [](const char* c, char* d, std::size_t n) { return ::readlink(c, d, n); },
      [](int fd, struct stat* st) { return ::fstat(fd, st); },
      [](int fd, uid_t u, gid_t g) { return ::fchown(fd, u, g); },
      [](const char* c) { return ::unlink(c); },
      [](int fd) { return ::close(fd); },
      [](const char* p) { return ::open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC); },
  };
}

std::optional<ErroDeGravacao> gravar_atomico(const std::string& caminho, std::string_view bytes) {
  return gravar_atomico(caminho, bytes, reais());
}

std::optional<ErroDeGravacao> gravar_atomico(const std::string& caminho_pedido, std::string_view bytes,
                                             const ChamadasDoSistema& sys) {
  if (!pasta_de(caminho_pedido)) return ErroDeGravacao{std::nullopt, std::string(CAMINHO_SEM_PASTA)};
  auto destino = destino_final(sys, caminho_pedido);
  if (!destino.ok()) return erro_em(destino.erro(), caminho_pedido);
  const std::string& caminho = destino.valor();
  const std::optional<std::string> pasta = pasta_de(caminho);
  if (!pasta) return ErroDeGravacao{std::nullopt, std::string(CAMINHO_SEM_PASTA)};
  // The rename would put a file where a device or a FIFO was, wherever a
  // link in the data folder leads (for root, /dev itself).
  if (struct stat atual {}; sys.estado_sem_seguir(caminho.c_str(), &atual) == 0 && !S_ISREG(atual.st_mode)) {
    if (S_ISDIR(atual.st_mode)) return erro_do_sistema(EISDIR);
    return ErroDeGravacao{std::nullopt, NAO_E_ARQUIVO_COMUM.com({caminho_entre_aspas(caminho)})};
  }

  std::string temporario;
  int fd = -1;
  for (std::size_t tentativa = 0; tentativa < NOMES_TENTADOS; ++tentativa) {
    temporario = juntar_caminho(*pasta, nome_temporario());
    fd = sys.abrir(temporario.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) break;
    const int e = errno;
    if (e == EEXIST) continue;
    return erro_em(e, temporario);
  }
  if (fd < 0) {
    return ErroDeGravacao{EEXIST, "too many temporary files exist at path " +
                                      caminho_entre_aspas(pasta->empty() ? "." : *pasta)};
  }

  auto desfazer = [&](ErroDeGravacao erro) {
    sys.apagar(temporario.c_str());
    sys.fechar(fd);
    return erro;
  };

  const char* p = bytes.data();
  std::size_t falta = bytes.size();
  while (falta > 0) {
    const ssize_t n = sys.escrever(fd, p, falta);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return desfazer(erro_em(errno, temporario));
    if (n == 0) {
      return desfazer({std::nullopt, "failed to write whole buffer at path " + caminho_entre_aspas(temporario)});
    }
    p += n;
    falta -= static_cast<std::size_t>(n);
  }

  if (sys.sincronizar(fd) != 0) return desfazer(erro_do_sistema(errno));

  // The new file takes the place of the old one, so it keeps the old one's
  // permissions; a file we create for the first time stays private (0600).
  struct stat alvo {};
  if (sys.estado_sem_seguir(caminho.c_str(), &alvo) == 0 && S_ISREG(alvo.st_mode)) {
    struct stat meu {};
    if (sys.estado_do_descritor(fd, &meu) == 0 && (meu.st_uid != alvo.st_uid || meu.st_gid != alvo.st_gid)) {
      // Only root may give a file away; for everyone else the new file is
      // simply ours.
      [[maybe_unused]] const int ignorado = sys.mudar_dono(fd, alvo.st_uid, alvo.st_gid);
    }
    const mode_t modo = alvo.st_mode & 07777;
    if (sys.mudar_modo(fd, modo) != 0) return desfazer(erro_do_sistema(errno));
    // rename() would replace it anyway, since only the folder's permission
    // counts for that.
    if (sys.acessar(caminho.c_str(), W_OK) != 0 && errno == EACCES) return desfazer(erro_do_sistema(EACCES));
  }

  if (sys.renomear(temporario.c_str(), caminho.c_str()) != 0) return desfazer(erro_do_sistema(errno));

  sys.fechar(fd);
  sincronizar_pasta(sys, *pasta);
  return std::nullopt;
}

std::string nome_temporario() {
  thread_local std::mt19937 gerador{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> dist(0, sizeof(LETRAS) - 2);
  std::string nome(PREFIXO_TEMPORARIO);
  for (std::size_t i = 0; i < LETRAS_DO_TEMPORARIO; ++i) nome += LETRAS[dist(gerador)];
  return nome;
}

bool eh_nome_temporario(std::string_view nome) {
  if (nome.size() != PREFIXO_TEMPORARIO.size() + LETRAS_DO_TEMPORARIO || !nome.starts_with(PREFIXO_TEMPORARIO))
    return false;
  const std::string_view letras(LETRAS, sizeof(LETRAS) - 1);
  for (char c : nome.substr(PREFIXO_TEMPORARIO.size()))
    if (letras.find(c) == std::string_view::npos) return false;
  return true;
}

std::size_t remover_temporarios_abandonados(const std::string& pasta) {
  const int fd = ::open(pasta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const std::size_t n = remover_temporarios_abandonados(fd, pasta);
  ::close(fd);
  return n;
}

std::size_t remover_temporarios_abandonados(int pasta, const std::string& nome_da_pasta) {
  const int fd = ::openat(pasta, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return 0;
  }
  timespec agora{};
  ::clock_gettime(CLOCK_REALTIME, &agora);
  const time_t limite = agora.tv_sec - IDADE_DE_TEMPORARIO_ABANDONADO.count();
  const uid_t eu = ::geteuid();
  std::size_t removidos = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!eh_nome_temporario(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // Someone else's file of that name is not ours to judge.
    if (st.st_uid != eu) continue;
    // A write in progress is younger; a time in the future is left alone too.
    if (st.st_mtim.tv_sec >= limite) continue;
    const std::string nome_completo = juntar_caminho(nome_da_pasta, e->d_name);
    if (::unlinkat(fd, e->d_name, 0) == 0) {
      ++removidos;
      log_linha("[escrita] temporário abandonado removido: " + escapar_controles(nome_completo));
    } else {
      log_linha("[escrita] temporário abandonado não removido (" + texto_do_sistema(errno) +
                "): " + escapar_controles(nome_completo));
    }
  }
  ::closedir(d);
  return removidos;
}

}  // namespace platform
