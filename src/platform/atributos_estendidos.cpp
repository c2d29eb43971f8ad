#include "platform/atributos_estendidos.hpp"

#include <sys/xattr.h>

#include <cerrno>

namespace platform {
namespace {

// The whole answer of one of the size-then-fill calls: another process may
// grow the list or a value between the two, which ERANGE reports.
template <typename Chamada>
OuErrno<std::string> ler_inteiro(Chamada chamada) {
  for (;;) {
    const ssize_t tamanho = chamada(nullptr, 0);
    if (tamanho < 0) {
      if (errno == EINTR) continue;
      return falha(errno);
    }
    std::string buffer(static_cast<std::size_t>(tamanho), '\0');
    if (buffer.empty()) return buffer;
    const ssize_t lido = chamada(buffer.data(), buffer.size());
    if (lido >= 0) {
      buffer.resize(static_cast<std::size_t>(lido));
      return buffer;
    }
    if (errno != ERANGE && errno != EINTR) return falha(errno);
  }
}

}  // namespace

OuErrno<std::vector<AtributoEstendido>> atributos_estendidos(int fd) {
  auto lista = ler_inteiro([fd](char* b, std::size_t n) { return ::flistxattr(fd, b, n); });
  if (!lista.ok()) {
    if (lista.erro() == ENOTSUP) return std::vector<AtributoEstendido>{};
    return falha(lista.erro());
  }
  const std::string& nomes = lista.valor();
  std::vector<AtributoEstendido> r;
  // The list is names each ended by NUL.
  for (std::size_t i = 0; i < nomes.size();) {
    const std::size_t fim = nomes.find('\0', i);
    std::string nome = nomes.substr(i, (fim == std::string::npos ? nomes.size() : fim) - i);
    i = fim == std::string::npos ? nomes.size() : fim + 1;
    if (nome.empty()) continue;
    auto valor = ler_inteiro([&](char* b, std::size_t n) { return ::fgetxattr(fd, nome.c_str(), b, n); });
    if (!valor.ok()) {
      // Removed since the list was read.
      if (valor.erro() == ENODATA) continue;
      return falha(valor.erro());
    }
    r.push_back({std::move(nome), std::move(valor).valor()});
  }
  return r;
}

int definir_atributo_estendido(int fd, const AtributoEstendido& atributo) {
  for (;;) {
    if (::fsetxattr(fd, atributo.nome.c_str(), atributo.valor.data(), atributo.valor.size(), 0) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace platform
