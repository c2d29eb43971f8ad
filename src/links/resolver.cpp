#include "links/resolver.hpp"
#include "platform/erro_do_sistema.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/caminho.hpp"
#include "platform/caminhos.hpp"
#include "alcance/cerca.hpp"
#include "platform/gravar_atomico.hpp"

namespace links {

namespace {

using alcance::erro_de_cerca;
using alcance::erro_de_io;

std::string texto(std::string_view t) { return std::string(t); }

// The last name, after any trailing "/".
std::string_view nome_de(std::string_view caminho) {
  while (caminho.size() > 1 && caminho.ends_with('/')) caminho.remove_suffix(1);
  const auto barra = caminho.rfind('/');
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

bool mesmo_arquivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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

Canonico canonizar(std::string_view caminho, alcance::RaizesPermitidas& raizes) {
  auto aberto = alcance::abrir_caminho(caminho, raizes);
  if (const auto* sem = std::get_if<alcance::SemAcesso>(&aberto)) return {{}, sem->erro, sem->rede};
  return {std::move(std::get<alcance::Aberto>(aberto).canonico), 0, false};
}

std::variant<alcance::Aberto, alcance::ErroLeitura> abrir_link(std::string_view base, std::string_view src_original,
                                                               alcance::RaizesPermitidas& raizes) {
  // The kernel reads a path up to its first NUL, the text goes on past it.
  if (base.find('\0') != std::string_view::npos || src_original.find('\0') != std::string_view::npos)
    return erro_de_cerca(texto(alcance::FORA_DAS_RAIZES));
  if (src_original.empty()) return erro_de_cerca(texto(CAMINHO_VAZIO));
  if (src_original.find("://") != std::string_view::npos) return erro_de_cerca(texto(SO_CAMINHO_DE_ARQUIVO));
  std::string src(src_original);
  std::replace(src.begin(), src.end(), '\\', '/');
  // A relative target lies below the document's folder, which the fence
  // admits; only a target that names a place of its own is asked about.
  if (src.starts_with('/') && !alcance::rede_permitida(src, raizes)) return erro_de_cerca(texto(alcance::REDE_NAO_ABERTA));

  alcance::NaCerca documento = alcance::abrir_na_cerca(base, raizes);
  if (auto* recusa = std::get_if<alcance::Recusado>(&documento)) return erro_de_cerca(std::move(recusa->texto));
  const auto* aberto = std::get_if<alcance::Aberto>(&documento);
  if (!aberto || !S_ISREG(aberto->arquivo.metadados().st_mode)) return erro_de_cerca(texto(ORIGEM_NAO_E_ARQUIVO));
  const std::optional<std::string> pasta = pasta_de(base);
  if (!pasta) return erro_de_cerca(texto(ORIGEM_SEM_PASTA));

  const Canonico pasta_canonica = canonizar(*pasta, raizes);
  if (pasta_canonica.rede) return erro_de_cerca(texto(alcance::REDE_NAO_ABERTA));
  if (pasta_canonica.erro) return erro_de_io(platform::texto_do_sistema(pasta_canonica.erro));
  // The folder is found by a walk of its own: it must still hold the very
  // document the fence admitted, or a folder swapped in between would decide
  // what the links may reach.
  const auto ainda = alcance::abrir_caminho(platform::juntar_caminho(pasta_canonica.caminho, nome_de(base)), raizes);
  const auto* mesmo = std::get_if<alcance::Aberto>(&ainda);
  if (!mesmo || !mesmo_arquivo(mesmo->arquivo.metadados(), aberto->arquivo.metadados()))
    return erro_de_cerca(texto(ORIGEM_NAO_E_ARQUIVO));

  const std::string candidato =
      platform::normalizar_lexico(src.starts_with('/') ? src : platform::juntar_caminho(pasta_canonica.caminho, src));
  auto alvo = alcance::abrir_caminho(candidato, raizes);
  if (const auto* sem = std::get_if<alcance::SemAcesso>(&alvo)) {
    if (sem->rede) return erro_de_cerca(texto(alcance::REDE_NAO_ABERTA));
    return erro_de_io(platform::texto_do_sistema(sem->erro));
  }
  auto& achado = std::get<alcance::Aberto>(alvo);
  if (!platform::dentro_de(achado.canonico, pasta_canonica.caminho)) return erro_de_cerca(texto(FORA_DA_PASTA));
  return std::move(achado);
}

std::variant<std::string, alcance::ErroLeitura> resolver_link(std::string_view base, std::string_view src,
                                                              alcance::RaizesPermitidas& raizes) {
  auto alvo = abrir_link(base, src, raizes);
  if (auto* erro = std::get_if<alcance::ErroLeitura>(&alvo)) return std::move(*erro);
  return std::move(std::get<alcance::Aberto>(alvo).canonico);
}

}  // namespace links
