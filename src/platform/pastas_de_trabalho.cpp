#include "platform/pastas_de_trabalho.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform/erro_do_sistema.hpp"
#include "platform/log.hpp"

namespace platform {

namespace {

constexpr char LETRAS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t LETRAS_DO_NOME = 6;
// Names already taken, or folders another instance is clearing: a few
// hundred tries find a free one long before that runs out.
constexpr int TENTATIVAS = 500;

bool ascii_alfanumerico(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string nome_novo(std::string_view prefixo) {
  thread_local std::mt19937 gerador{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> dist(0, sizeof(LETRAS) - 2);
  std::string nome(prefixo);
  for (std::size_t i = 0; i < LETRAS_DO_NOME; ++i) nome += LETRAS[dist(gerador)];
  return nome;
}

bool mesmo_arquivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The lock without waiting: a holder is a running process at work in the
// folder. Answers errno (EWOULDBLOCK when held).
int travar(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int remover_arvore(int pai, const char* nome) {
  const int fd = ::openat(pai, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  int erro = 0;
  std::vector<std::string> nomes;
  while (dirent* ent = ::readdir(d)) {
    const std::string_view n = ent->d_name;
    if (n != "." && n != "..") nomes.emplace_back(n);
  }
  for (const auto& n : nomes) {
    struct stat st{};
    if (::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT && !erro) erro = errno;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (int e = remover_arvore(fd, n.c_str()); e && !erro) erro = e;
    } else if (::unlinkat(fd, n.c_str(), 0) != 0 && errno != ENOENT && !erro) {
      erro = errno;
    }
  }
  ::closedir(d);
  if (erro) return erro;
  return ::unlinkat(pai, nome, AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool nome_de_pasta_de_trabalho(std::string_view nome, std::string_view prefixo) {
  if (nome.size() != prefixo.size() + LETRAS_DO_NOME || !nome.starts_with(prefixo)) return false;
  for (char c : nome.substr(prefixo.size()))
    if (!ascii_alfanumerico(c)) return false;
  return true;
}

OuErrno<PastaDeTrabalho> PastaDeTrabalho::criar(const std::string& temporaria, std::string_view prefixo) {
  Descritor pai(::open(temporaria.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!pai) return falha(errno);
  for (int i = 0; i < TENTATIVAS; ++i) {
    std::string nome = nome_novo(prefixo);
    if (::mkdirat(pai.get(), nome.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return falha(errno);
    }
    Descritor pasta(::openat(pai.get(), nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Between the folder's making and its lock, another instance's start
    // may have taken it for a leftover: it is either locked by that
    // instance, which removes it, or already gone.
    if (!pasta) continue;
    if (int e = travar(pasta.get())) {
      if (e == EWOULDBLOCK) continue;
      return falha(e);
    }
    struct stat aberta{}, nomeada{};
    if (::fstat(pasta.get(), &aberta) != 0 || aberta.st_nlink == 0 ||
        ::fstatat(pai.get(), nome.c_str(), &nomeada, AT_SYMLINK_NOFOLLOW) != 0 || !mesmo_arquivo(aberta, nomeada))
      continue;
    PastaDeTrabalho p;
    p.caminho_ = (temporaria.ends_with('/') ? temporaria : temporaria + "/") + nome;
    p.nome_ = std::move(nome);
    p.pai_ = std::move(pai);
    p.pasta_ = std::move(pasta);
    return p;
  }
  return falha(EEXIST);
}

void PastaDeTrabalho::remover() {
  if (!pasta_) return;
  // Still locked while it goes: a start clearing leftovers meanwhile passes
  // over it.
  if (int e = remover_arvore(pai_.get(), nome_.c_str()); e && e != ENOENT)
    log_linha("[pastas] " + escapar_controles(caminho_) + " ficou: " + texto_do_sistema(e));
  pasta_ = Descritor();
  pai_ = Descritor();
}

std::size_t limpar_pastas_de_trabalho(const std::string& temporaria, std::string_view prefixo,
                                      const std::function<void(const std::string&)>& log) {
  const int fd = ::open(temporaria.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return 0;
  }
  // The whole listing first: removing while reading would disturb it.
  std::vector<std::string> achados;
  while (dirent* ent = ::readdir(d))
    if (nome_de_pasta_de_trabalho(ent->d_name, prefixo)) achados.emplace_back(ent->d_name);
  const uid_t eu = ::geteuid();
  const std::string base = temporaria.ends_with('/') ? temporaria : temporaria + "/";
  std::size_t removidas = 0;
  for (const auto& nome : achados) {
    struct stat st{};
    if (::fstatat(fd, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only our own real folders: a shared /tmp holds other users' names too.
    if (!S_ISDIR(st.st_mode) || st.st_uid != eu) continue;
    const Descritor pasta(::openat(fd, nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat aberta{};
    if (!pasta || ::fstat(pasta.get(), &aberta) != 0 || !mesmo_arquivo(st, aberta)) continue;
    // Held by a running instance: its work, not a leftover.
    if (travar(pasta.get()) != 0) continue;
    const std::string caminho = escapar_controles(base + nome);
    if (int e = remover_arvore(fd, nome.c_str())) {
      log("sobra ficou: " + caminho + " (" + mensagem_do_sistema(e) + ")");
    } else {
      ++removidas;
      log("sobra apagada: " + caminho);
    }
  }
  ::closedir(d);
  return removidas;
}

}  // namespace platform
