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

std::optional<std::string> mostrar(const std::string& caminho) {
  const auto simples = caminho_entregavel(caminho);
  if (!simples) return std::string(NAO_ENTREGAVEL);
  return platform::entregador().revelar(*simples);
}

}  // namespace

std::optional<std::string> pasta_de_backup() {
  auto dados = configuracao::pasta_de_dados();
  if (!dados) return std::nullopt;
  return *dados + "/backup";
}

std::optional<std::string> revelar_caminho(const std::string& caminho) {
  if (!alcance::rede_permitida(caminho)) return std::string(alcance::REDE_NAO_ABERTA);

  if (const auto backup = pasta_de_backup();
      backup && caminho.starts_with('/') && platform::mesmo_caminho(caminho, *backup)) {
    if (g_mkdir_with_parents(backup->c_str(), 0700) == 0) return mostrar(*backup);
    platform::log_linha("[escrita] pasta de cópias de segurança indisponível: " + platform::texto_do_sistema(errno));
  }

  if (auto recusa = alcance::dentro_das_raizes(caminho)) return recusa;
  const Canonico c = canonizar(caminho);
  if (c.rede) return std::string(alcance::REDE_NAO_ABERTA);
  if (c.erro) return alcance::mensagem_de_erro_de_leitura(c.erro, caminho);
  return mostrar(c.caminho);
}

}  // namespace links
