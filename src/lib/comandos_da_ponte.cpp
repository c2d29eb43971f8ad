#include "lib/comandos_da_ponte.hpp"

#include "lib/textos.hpp"
#include "geometria/janela.hpp"
#include "lib/abrir_externo.hpp"
#include "configuracao/configuracao.hpp"
#include "menu/menu.hpp"
#include "platform/desktop.hpp"
#include "platform/log.hpp"

namespace lib::comandos_da_ponte {
namespace {

using despacho::Argumentos;
using despacho::Comando;
using despacho::falha;
using despacho::Forma;
using despacho::Resultado;
using despacho::sucesso;
using despacho::TipoDeErro;

Resultado kl_log(const framework::Chamada&, const Argumentos& a) {
  std::string nivel = a.texto("level");
  std::string mensagem = a.texto("message");
  platform::log_linha(platform::linha_webview(nivel, mensagem));
  return sucesso();
}

Resultado kl_version(const framework::Chamada&, const Argumentos&) {
  return sucesso(framework::Json(std::string(configuracao::VERSAO)));
}

Resultado kl_build_info(const framework::Chamada&, const Argumentos&) {
  framework::Json info = framework::Json::object();
  info["canal"] = std::string(configuracao::CANAL);
  return sucesso(std::move(info));
}

Resultado kl_open_external(const framework::Chamada&, const Argumentos& a) {
  std::string url = a.texto("url");
  auto aberto = abertura_do_processo().abrir(url, platform::abrir_no_navegador);
  if (!aberto.ok()) return falha(aberto.erro());
  return sucesso();
}

Resultado kl_lookup_dictionary(const framework::Chamada&, const Argumentos& a) {
  (void)a.texto("termo");
  return falha(std::string(lib::SO_NO_MACOS));
}

Resultado kl_show_window(const framework::Chamada& c, const Argumentos&) {
  framework::Janela* j = c.app ? c.app->janela(c.rotulo) : nullptr;
  if (!j || j->visivel()) return sucesso();
  // Placed while still hidden, so it appears where it was left.
  auto exibicao = geometria::restaurar(*c.app, *j);
  j->mostrar();
  geometria::aplicar_exibicao(*j, exibicao);
  return sucesso();
}

// The page sends its recent list whenever it changed; the menu is one for the
// whole application, so the last window to send wins for all of them.
Resultado kl_set_recent_files(const framework::Chamada& c, const Argumentos& a) {
  std::vector<std::string> caminhos = a.lista_de_textos("paths");
  {
    menu::Lista& recentes = c.app->exigir<menu::ListasDoMenu>().recentes;
    std::lock_guard lk(recentes.trava);
    // Each window's calls run on a queue of its own: a list that arrived
    // before the one in place is older, whichever got here first.
    if (c.ordem < recentes.ordem) return sucesso();
    recentes.ordem = c.ordem;
    recentes.itens = std::move(caminhos);
  }
  if (auto feito = menu::remontar(*c.app); !feito.ok()) return falha(feito.erro());
  return sucesso();
}

}  // namespace

const std::vector<Comando>& comandos() {
  static const std::vector<Comando> v = {
      {"kl_log", Forma::Imediato, TipoDeErro::Texto, kl_log},
      {"kl_version", Forma::Imediato, TipoDeErro::Texto, kl_version},
      {"kl_build_info", Forma::Imediato, TipoDeErro::Texto, kl_build_info},
      {"kl_open_external", Forma::Imediato, TipoDeErro::Texto, kl_open_external},
      {"kl_lookup_dictionary", Forma::Imediato, TipoDeErro::Texto, kl_lookup_dictionary},
      {"kl_show_window", Forma::Principal, TipoDeErro::Texto, kl_show_window},
      {"kl_set_recent_files", Forma::Imediato, TipoDeErro::Texto, kl_set_recent_files},
  };
  return v;
}

}  // namespace lib::comandos_da_ponte
