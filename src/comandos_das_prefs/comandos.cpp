#include "comandos_das_prefs/comandos.hpp"

#include "atualizacao/estado.hpp"
#include "configuracao/configuracao.hpp"
#include "comandos_das_prefs/textos.hpp"
#include "login/entrada.hpp"
#include "login/textos.hpp"
#include "platform/erro_do_sistema.hpp"
#include "prefs/prefs.hpp"

namespace comandos_das_prefs {
namespace {

using despacho::Argumentos;
using despacho::Comando;
using despacho::falha;
using despacho::Forma;
using despacho::Resultado;
using despacho::sucesso;
using despacho::TipoDeErro;

prefs::Estado& estado(const framework::Chamada& c) { return c.app->exigir<prefs::Estado>(); }

// One switch of the record. The read, the change and the file write are one
// step; a failed write (already logged) fails the call with its text, so the
// page puts its switch back.
Resultado definir(bool prefs::Prefs::*campo, const framework::Chamada& c, const Argumentos& a) {
  const bool valor = a.booleano("valor");
  auto alterado = prefs::alterar(estado(c), [campo, valor](prefs::Prefs& p) { p.*campo = valor; });
  if (!alterado.ok()) return falha(alterado.erro());
  return sucesso();
}

// The update switches are part of the updater's snapshot: every window's
// page hears the new values from it.
Resultado definir_do_atualizador(bool prefs::Prefs::*campo, const framework::Chamada& c, const Argumentos& a) {
  Resultado r = definir(campo, c, a);
  if (r.ok() && c.app->estado<atualizacao::Estado>()) atualizacao::publicar_estado(*c.app);
  return r;
}

Resultado kl_set_login(const framework::Chamada& c, const Argumentos& a) {
  const bool valor = a.booleano("valor");
  const auto caminho = login::caminho_da_entrada(configuracao::IDENTIFICADOR);
  if (!caminho)
    return falha((valor ? login::RECUSOU_LIGAR : login::RECUSOU_DESLIGAR).com({platform::texto_do_sistema(ENOENT)}));
  const auto feito = valor ? login::ligar(*caminho, login::programa(), configuracao::NOME_DO_PRODUTO)
                           : login::desligar(*caminho, login::programa());
  if (!feito.ok()) return falha(feito.erro());
  // The entry is the truth the page is shown; the stored field only
  // follows it, and a failure to store it (logged) changes nothing there.
  (void)prefs::alterar(estado(c), [valor](prefs::Prefs& p) { p.abrir_no_login = valor; });
  return sucesso();
}

Resultado kl_assoc_list(const framework::Chamada&, const Argumentos&) { return sucesso(framework::Json::array()); }

Resultado kl_assoc_set(const framework::Chamada&, const Argumentos& a) {
  (void)a.texto("ext");
  (void)a.booleano("assumir");
  return falha(std::string(ASSOCIACOES_SO_NO_MACOS));
}

std::vector<Comando> montar() {
  std::vector<Comando> v;
  for (const prefs::Declaracao& d : prefs::DECLARACOES) {
    const auto campo = d.campo;
    if (d.definidor == prefs::Definidor::Interruptor)
      v.push_back({d.comando, Forma::Imediato, TipoDeErro::Texto,
                   [campo](const framework::Chamada& c, const Argumentos& a) { return definir(campo, c, a); }});
    if (d.definidor == prefs::Definidor::Atualizador)
      v.push_back({d.comando, Forma::Imediato, TipoDeErro::Texto,
                   [campo](const framework::Chamada& c, const Argumentos& a) { return definir_do_atualizador(campo, c, a); }});
    if (d.resposta == prefs::Resposta::Propria)
      v.push_back({d.nome, Forma::Imediato, TipoDeErro::Texto, [&d](const framework::Chamada& c, const Argumentos&) {
                     return sucesso(prefs::valor_na_resposta(prefs::ler(estado(c)), d));
                   }});
  }
  v.push_back({"kl_set_login", Forma::Imediato, TipoDeErro::Texto, kl_set_login});
  v.push_back({"kl_assoc_list", Forma::Imediato, TipoDeErro::Texto, kl_assoc_list});
  v.push_back({"kl_assoc_set", Forma::Imediato, TipoDeErro::Texto, kl_assoc_set});
  return v;
}

}  // namespace

const std::vector<Comando>& comandos() {
  static const std::vector<Comando> v = montar();
  return v;
}

}  // namespace comandos_das_prefs
