/*
 * Asks the file manager to show a path once that path has been judged. Network shares are refused
 * first, then the backups folder takes a shorter way past the fence, and anything else must pass
 * the allowed roots and be resolved through its links. Both ways meet in one last check that the
 * path can be handed to another program.
 */
#include "links/revelar.hpp"
#include "platform/erro_do_sistema.hpp"

#include <glib.h>

#include <cerrno>

#include "platform/caminho.hpp"
#include "alcance/cerca.hpp"
#include "alcance/leitura.hpp"
#include "platform/gravar_atomico.hpp"
#include "links/entrega.hpp"
#include "links/resolver.hpp"
#include "platform/entregar.hpp"
#include "platform/log.hpp"
#include "configuracao/dados.hpp"

namespace links {

namespace {

platform::Feito mostrar(const std::string& caminho, platform::Entregador& desktop,
                        platform::Entregador::FalhaDepois& falhou_depois) {
  const auto simples = caminho_entregavel(caminho);
  if (!simples) return platform::falha(std::string(NAO_ENTREGAVEL));
  return desktop.revelar(*simples, std::move(falhou_depois));
}

}  // namespace

std::optional<std::string> pasta_de_backup() {
  auto dados = configuracao::pasta_de_dados();
  if (!dados) return std::nullopt;
  return *dados + "/backup";
}

platform::Feito revelar_caminho(const std::string& caminho, alcance::RaizesPermitidas& raizes,
                                platform::Entregador& desktop, platform::Entregador::FalhaDepois falhou_depois) {
  if (!alcance::rede_permitida(caminho, raizes)) return platform::falha(std::string(alcance::REDE_NAO_ABERTA));

  // Only an absolute path is compared, so a relative one goes to the fence like any other.
  if (const auto backup = pasta_de_backup();
      backup && caminho.starts_with('/') && platform::mesmo_caminho(caminho, *backup)) {
    // A folder that already exists also gives 0. When creation fails the request is not over: it
    // goes on to the ordinary checks.
    if (g_mkdir_with_parents(backup->c_str(), 0700) == 0) return mostrar(*backup, desktop, falhou_depois);
    platform::log_linha("[escrita] pasta de cópias de segurança indisponível: " + platform::texto_do_sistema(errno));
  }

  if (auto recusa = alcance::dentro_das_raizes(caminho, raizes)) return platform::falha(*recusa);
  // The share test at the top saw the path as written; a link in it may still lead to a share,
  // hence the second test on the result.
  const Canonico c = canonizar(caminho, raizes);
  if (c.rede) return platform::falha(std::string(alcance::REDE_NAO_ABERTA));
  if (c.erro) return platform::falha(alcance::mensagem_de_erro_de_leitura(c.erro, caminho));
  return mostrar(c.caminho, desktop, falhou_depois);
}

}  // namespace links
