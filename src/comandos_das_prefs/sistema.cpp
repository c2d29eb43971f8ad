/*
 * Builds one JSON object from a single snapshot of the stored preferences plus values asked for
 * during the call: the login entry, the denied write patterns and the backup folder. The table
 * prefs::DECLARACOES decides which preference fields enter, so a declaration whose resposta is
 * neither Sistema nor Entrada is left out.
 */
#include "comandos_das_prefs/sistema.hpp"

#include "alcance/escrita_negada.hpp"
#include "configuracao/configuracao.hpp"
#include "escrita/backup.hpp"
#include "login/entrada.hpp"
#include "platform/texto_do_caminho.hpp"
#include "prefs/prefs.hpp"

namespace comandos_das_prefs {
namespace {

using despacho::Argumentos;
using despacho::Forma;
using despacho::Resultado;
using despacho::TipoDeErro;
using framework::Json;

Resultado kl_get_system_prefs(const framework::Chamada& c, const Argumentos&) {
  const prefs::Prefs p = prefs::ler(c.app->exigir<prefs::Estado>());
  Json o = Json::object();
  for (const prefs::Declaracao& d : prefs::DECLARACOES) {
    const std::string nome(d.nome);
    if (d.resposta == prefs::Resposta::Sistema) o[nome] = prefs::valor_na_resposta(p, d);
    // Asked every time: the user or another tool may change the entry.
    if (d.resposta == prefs::Resposta::Entrada) {
      const auto entrada = login::caminho_da_entrada(configuracao::IDENTIFICADOR);
      // Without an entry path the answer is false, not an error, and && keeps the empty optional
      // from being dereferenced.
      o[nome] = entrada && login::examinar(*entrada, login::programa().caminho).ligado;
    }
  }
  o["edicao_disponivel"] = true;
  o["escrita_negados"] = alcance::padroes_negados();
  const auto backup = escrita::pasta_de_backup();
  // The key is present either way; null means there is no backup folder.
  o["pasta_backup"] = backup ? Json(platform::texto_do_caminho(*backup)) : Json(nullptr);
  return despacho::sucesso(std::move(o));
}

}  // namespace

const std::vector<despacho::Comando>& comandos_do_sistema() {
  static const std::vector<despacho::Comando> v = {
      {"kl_get_system_prefs", Forma::Imediato, TipoDeErro::Texto, kl_get_system_prefs},
  };
  return v;
}

}  // namespace comandos_das_prefs
