#include "links/resolver.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "alcance/caminho.hpp"
#include "alcance/cerca.hpp"
#include "escrita/gravar_atomico.hpp"

namespace app_lib::links {

namespace {

using alcance::erro_de_cerca;
using alcance::erro_de_io;

std::string texto(std::string_view t) { return std::string(t); }

// The lexical parent: "" for a bare name, nothing for the root alone.
std::optional<std::string> pasta_de(std::string_view caminho) {
  while (caminho.size() > 1 && caminho.ends_with('/')) caminho.remove_suffix(1);
  if (caminho.empty() || caminho == "/") return std::nullopt;
  const auto barra = caminho.rfind('/');
  if (barra == std::string_view::npos) return std::string();
  if (barra == 0) return std::string("/");
  return std::string(caminho.substr(0, barra));
}

}  // namespace

Canonico canonizar(std::string_view caminho) {
  if (!alcance::rede_permitida(caminho)) return {{}, 0, true};
  std::string n = alcance::normalizar(caminho);
  // normalizar stops in front of a share nobody opened and names the rest
  // without touching it.
  if (!alcance::rede_permitida(n)) return {{}, 0, true};
  const int fd = ::open(n.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return {{}, errno, false};
  ::close(fd);
  return {std::move(n), 0, false};
}

std::variant<std::string, alcance::ErroLeitura> resolver_link(std::string_view base, std::string_view src_original) {
  if (src_original.empty()) return erro_de_cerca(texto(CAMINHO_VAZIO));
  if (src_original.find("://") != std::string_view::npos) return erro_de_cerca(texto(SO_CAMINHO_DE_ARQUIVO));
  std::string src(src_original);
  std::replace(src.begin(), src.end(), '\\', '/');
  // A relative target lies below the document's folder, which the fence
  // admits; only a target that names a place of its own is asked about.
  if (src.starts_with('/') && !alcance::rede_permitida(src)) return erro_de_cerca(texto(alcance::REDE_NAO_ABERTA));

  if (auto recusa = alcance::dentro_das_raizes(base)) return erro_de_cerca(std::move(*recusa));
  const std::string base_texto(base);
  struct stat st {};
  if (::stat(base_texto.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return erro_de_cerca(texto(ORIGEM_NAO_E_ARQUIVO));
  const std::optional<std::string> pasta = pasta_de(base);
  if (!pasta) return erro_de_cerca(texto(ORIGEM_SEM_PASTA));

  const Canonico pasta_canonica = canonizar(*pasta);
  if (pasta_canonica.rede) return erro_de_cerca(texto(alcance::REDE_NAO_ABERTA));
  if (pasta_canonica.erro) return erro_de_io(escrita::texto_do_sistema(pasta_canonica.erro));

  const std::string candidato =
      alcance::normalizar_lexico(src.starts_with('/') ? src : pasta_canonica.caminho + "/" + src);
  Canonico alvo = canonizar(candidato);
  if (alvo.rede) return erro_de_cerca(texto(alcance::REDE_NAO_ABERTA));
  if (alvo.erro) return erro_de_io(escrita::texto_do_sistema(alvo.erro));
  if (!alcance::dentro_de(alvo.caminho, pasta_canonica.caminho)) return erro_de_cerca(texto(FORA_DA_PASTA));
  return std::move(alvo.caminho);
}

}  // namespace app_lib::links
