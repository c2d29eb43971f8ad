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
template <bool prefs::Prefs::*campo>
Resultado definir(const framework::Chamada& c, const Argumentos& a) {
  const bool valor = a.booleano("valor");
  auto alterado = prefs::alterar(estado(c), [valor](prefs::Prefs& p) { p.*campo = valor; });
  if (!alterado.ok()) return falha(alterado.erro());
  return sucesso();
}

// The update switches are part of the updater's snapshot: every window's
// page hears the new values from it.
template <bool prefs::Prefs::*campo>
Resultado definir_do_atualizador(const framework::Chamada& c, const Argumentos& a) {
  Resultado r = definir<campo>(c, a);
  if (r.ok() && c.app->estado<atualizacao::Estado>()) atualizacao::publicar_estado(*c.app);
  return r;
}

Resultado kl_get_quit_on_last_close(const framework::Chamada& c, const Argumentos&) {
  return sucesso(prefs::ler(estado(c)).quit_on_last_close);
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

}  // namespace

const std::vector<Comando>& comandos() {
  static const std::vector<Comando> v = {
      {"kl_set_quit_on_last_close", Forma::Imediato, TipoDeErro::Texto, definir<&prefs::Prefs::quit_on_last_close>},
      {"kl_get_quit_on_last_close", Forma::Imediato, TipoDeErro::Texto, kl_get_quit_on_last_close},
      {"kl_set_dock", Forma::Imediato, TipoDeErro::Texto, definir<&prefs::Prefs::manter_no_dock>},
      {"kl_set_menubar", Forma::Imediato, TipoDeErro::Texto, definir<&prefs::Prefs::manter_na_barra>},
      {"kl_set_login_minimizado", Forma::Imediato, TipoDeErro::Texto,
       definir<&prefs::Prefs::abrir_minimizado_no_login>},
      {"kl_set_update_check", Forma::Imediato, TipoDeErro::Texto, definir_do_atualizador<&prefs::Prefs::verificar_atualizacoes>},
      {"kl_set_update_auto", Forma::Imediato, TipoDeErro::Texto, definir_do_atualizador<&prefs::Prefs::instalar_atualizacoes>},
      {"kl_set_update_notify", Forma::Imediato, TipoDeErro::Texto, definir_do_atualizador<&prefs::Prefs::avisar_atualizacoes>},
      {"kl_set_login", Forma::Imediato, TipoDeErro::Texto, kl_set_login},
      {"kl_assoc_list", Forma::Imediato, TipoDeErro::Texto, kl_assoc_list},
      {"kl_assoc_set", Forma::Imediato, TipoDeErro::Texto, kl_assoc_set},
  };
  return v;
}

}  // namespace comandos_das_prefs
