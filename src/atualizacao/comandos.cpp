#include "atualizacao/comandos.hpp"

#include "atualizacao/estado.hpp"
#include "atualizacao/fluxo.hpp"
#include "atualizacao/textos.hpp"
#include "escrita/estado.hpp"
#include "framework/tarefas.hpp"
#include "janelas/rotulos.hpp"

namespace atualizacao {
namespace {

using despacho::Argumentos;
using despacho::Comando;
using despacho::falha;
using despacho::Forma;
using despacho::Resultado;
using despacho::sucesso;
using despacho::TipoDeErro;

// Of the windows, only the preferences show whether this copy can install
// without an offer on screen.
Resultado kl_update_state(const framework::Chamada& c, const Argumentos&) {
  return sucesso(montar_estado(*c.app, c.rotulo == janelas::rotulos::PREFERENCIAS));
}

Resultado kl_update_check(const framework::Chamada& c, const Argumentos&) {
  framework::App* app = c.app;
  // The network and the disk may take their time: never on the caller's queue.
  framework::tarefas::bloqueante([app] { verificar(*app, true); });
  return sucesso();
}

Resultado kl_update_install(const framework::Chamada& c, const Argumentos&) {
  Estado& e = c.app->exigir<Estado>();
  Ajustes ajustes;
  {
    std::lock_guard lk(e.trava);
    ajustes = e.ajustes;
  }
  if (!perguntar_se_pode_instalar(e, ajustes)) return falha(PELO_SITE.com({SITE}));
  Lancamento lancamento;
  {
    std::lock_guard lk(e.trava);
    registro_carregado(e);
    if (e.ocupado) return falha(std::string(EM_ANDAMENTO));
    if (!e.encontrada) return falha(std::string(NADA_ENCONTRADO));
    lancamento = *e.encontrada;
    e.ocupado = true;
    e.aviso.reset();
  }
  framework::App* app = c.app;
  framework::tarefas::bloqueante([app, lancamento] { baixar_e_instalar(*app, lancamento, true); });
  return sucesso();
}

// On the main thread: the list of open windows is read there.
Resultado kl_update_restart(const framework::Chamada& c, const Argumentos&) {
  Estado& e = c.app->exigir<Estado>();
  {
    std::lock_guard lk(e.trava);
    registro_carregado(e);
    if (!e.versao_pendente) return falha(std::string(NADA_PARA_APLICAR));
  }
  if (auto* escrita = c.app->estado<escrita::EstadoEscrita>())
    if (!escrita::lista_de_abas_sujas(*c.app, *escrita).empty()) return falha(std::string(SALVE_ANTES));
  {
    std::lock_guard lk(e.trava);
    e.reiniciar = true;
  }
  log(e, "reiniciando para aplicar a atualização");
  c.app->sair(framework::CODIGO_REINICIO);
  return sucesso();
}

Resultado kl_update_dismiss(const framework::Chamada& c, const Argumentos&) {
  Estado& e = c.app->exigir<Estado>();
  {
    std::lock_guard lk(e.trava);
    registro_carregado(e);
    e.aviso.reset();
  }
  publicar_estado(*c.app);
  return sucesso();
}

}  // namespace

const std::vector<Comando>& comandos() {
  static const std::vector<Comando> v = {
      // A state may ask the package database whether this binary is the
      // installed one (a process of its own, up to a second on a busy
      // machine): off the window's queue, where a file read and the
      // window's showing may wait behind it. The page orders states by seq.
      {"kl_update_state", Forma::Bloqueante, TipoDeErro::Texto, kl_update_state},
      {"kl_update_check", Forma::Imediato, TipoDeErro::Texto, kl_update_check},
      {"kl_update_install", Forma::Imediato, TipoDeErro::Texto, kl_update_install},
      {"kl_update_restart", Forma::Principal, TipoDeErro::Texto, kl_update_restart},
      {"kl_update_dismiss", Forma::Imediato, TipoDeErro::Texto, kl_update_dismiss},
  };
  return v;
}

}  // namespace atualizacao
