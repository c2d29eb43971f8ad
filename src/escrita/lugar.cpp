/*
 * Turns a destination into an open folder descriptor plus a name inside it. Text paths are split
 * by lugar_do_caminho and opened by lugar_na_pasta, while lugar_de takes over a folder the fence
 * has already opened. Failures to open come back as an errno.
 */
#include "escrita/lugar.hpp"

#include <fcntl.h>

#include <cerrno>

#include "alcance/ilegivel.hpp"
#include "platform/abrir_sem_seguir.hpp"
#include "platform/caminhos.hpp"

namespace escrita {

ErroEscrita sem_arquivo(std::string_view path, int erro) {
  if (erro == EISDIR) return Movido{};
  if (auto t = alcance::recusa_de_nome_ilegivel(path, erro)) return Io{*t};
  return ArquivoSumiu{};
}

Lugar lugar_de(alcance::LugarAberto&& aberto) {
  return Lugar{std::make_shared<const platform::Descritor>(std::move(aberto.pasta)), std::move(aberto.nome),
               std::move(aberto.canonico)};
}

platform::OuErrno<Lugar> lugar_na_pasta(const std::string& pasta, const std::string& nome) {
  if (nome.empty() || nome == "." || nome == ".." || nome.find('/') != std::string::npos)
    return platform::falha(EINVAL);
  platform::Descritor fd(::open(pasta.empty() ? "." : pasta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return platform::falha(errno);
  // Asked while fd still owns the descriptor, which the return below moves away; without an
  // answer, the folder's text as given stands in.
  const auto canonica = platform::nome_no_sistema(fd.get());
  const std::string onde = canonica ? *canonica : pasta;
  return Lugar{std::make_shared<const platform::Descritor>(std::move(fd)), nome, platform::juntar_caminho(onde, nome)};
}

platform::OuErrno<Lugar> lugar_do_caminho(const std::string& caminho) {
  const std::size_t barra = caminho.rfind('/');
  if (barra == std::string::npos) return lugar_na_pasta(".", caminho);
  // "/a.txt" splits into "/" and "a.txt"; "/tmp/" leaves an empty name, which lugar_na_pasta
  // refuses with EINVAL.
  return lugar_na_pasta(barra == 0 ? "/" : caminho.substr(0, barra), caminho.substr(barra + 1));
}

platform::Descritor abrir_para_sincronizar(const Lugar& l) {
  return platform::Descritor(::openat(l.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace escrita
