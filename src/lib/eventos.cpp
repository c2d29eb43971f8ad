/*
 * Answers the application's run events and its windows' events, each through one switch that hands
 * over to a handler. Quit and close requests follow the same path: if unsaved tabs remain and no
 * consent was given, the page is sent a question, the request is registered, a watchdog starts
 * with its number, and the event is held back through impedir. Window places are merged into the
 * saved map and written on a close request and at exit. When a window is destroyed, what was kept
 * under its label is dropped.
 */
#include "lib/eventos.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "alcance/raizes.hpp"
#include "atualizacao/fluxo.hpp"
#include "platform/texto_do_caminho.hpp"
#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"
#include "geometria/arquivo.hpp"
#include "geometria/janela.hpp"
#include "janelas/conteudo.hpp"
#include "janelas/janelas.hpp"
#include "janelas/rotulos.hpp"
#include "lib/pagina_terminada.hpp"
#include "login/entrada.hpp"
#include "platform/log.hpp"
#include "platform/processos.hpp"
#include "prefs/prefs.hpp"

namespace lib {
namespace {

// Guards argumentos_definidos, which definir_argumentos_do_processo writes and
// argumentos_do_processo copies out.
std::mutex trava_dos_argumentos;
std::optional<std::vector<std::string>> argumentos_definidos;

std::vector<std::string> argumentos_do_processo() {
  {
    std::lock_guard lk(trava_dos_argumentos);
    // A list that was set wins even when it is empty; the process's own command line is read only
    // if none was set.
    if (argumentos_definidos) return *argumentos_definidos;
  }
  return platform::linha_de_comando_do_processo();
}

// A window's place is only a convenience for the next start: a failed write
// must not hold up a close or the quit, but it is said in the log.
void gravar_geometrias(const geometria::Mapa& mapa) {
  if (auto feito = geometria::gravar_estado(mapa); !feito.ok())
    platform::log_linha("[geometria] não foi possível gravar o estado das janelas: " +
                        platform::escapar_controles(feito.erro()));
}

// ----- run events ------------------------------------------------------------

void ao_ficar_pronto(framework::App& app) {
  // Without the preferences state, the defaults of Prefs decide.
  prefs::Prefs p;
  if (prefs::Estado* e = app.estado<prefs::Estado>()) p = prefs::ler(*e);
  if (!p.abrir_minimizado_no_login) return;
  const auto args = argumentos_do_processo();
  // The first element is the program path and is skipped. The size test must come first, since
  // begin() + 1 is not valid on an empty list.
  if (args.size() < 2 || std::find(args.begin() + 1, args.end(), login::ARGUMENTO_DE_LOGIN) == args.end()) return;
  const auto abertas = app.rotulos();
  platform::log_linha("[prefs] aberto no login: minimizando " + std::to_string(abertas.size()) + " janela(s)");
  for (const auto& r : abertas)
    if (framework::Janela* j = app.janela(r)) j->minimizar();
}

// The window asked about a quit: the window choice, unless its page is not
// there to ask (loaded again after its process died, it would hear the
// question only once booted, and the watchdog asks natively before that);
// then the first window of an unsaved tab whose page is there.
std::string alvo_da_saida(framework::App& app, const std::vector<escrita::AbaSuja>& abas) {
  // Needs a non-empty abas, which the caller ensures by returning early otherwise.
  const auto escolha = janelas::janela_para_reusar(app);
  const auto viva = [&app](const std::string& r) {
    framework::Janela* j = app.janela(r);
    return j && j->pagina_viva();
  };
  if (escolha && viva(*escolha)) return *escolha;
  for (const auto& a : abas)
    if (viva(a.label)) return a.label;
  // No page is there to ask, so the question goes to the window choice, or without one to the
  // first unsaved tab's window. The argument of value_or is evaluated even when a choice exists,
  // so front() runs in both cases.
  return escolha.value_or(abas.front().label);
}

void ao_pedido_de_saida(framework::App& app, const framework::EventoDoApp& ev) {
  escrita::EstadoEscrita* e = app.estado<escrita::EstadoEscrita>();
  if (!e) return;
  const auto abas = escrita::lista_de_abas_sujas(app, *e);
  // Once saida_confirmada is set, the quit passes even with unsaved tabs; without that test a
  // confirmed quit would be asked about again.
  if (e->saida_confirmada.load() || abas.empty()) return;

  const std::string alvo = alvo_da_saida(app, abas);
  // A failed send is only logged. The request and its watchdog still follow and the quit is still
  // held, so unsaved tabs are not dropped just because the question did not arrive.
  if (auto erro = app.emitir_para(alvo, "kl://quit-requested", escrita::json_das_abas(abas)))
    platform::log_linha("[escrita] kl://quit-requested para " + alvo + " falhou: " + *erro);
  // The number ties the watchdog to this request and window.
  const auto numero = escrita::registrar_pedido(*e, alvo, escrita::TipoDePedido::sair);
  escrita::iniciar_vigia(app, *e, alvo, numero);
  platform::log_linha("[escrita] sair: " + std::to_string(abas.size()) + " aba(s) suja(s), perguntando a " + alvo);
  // The framework ignores this for a restart, which goes ahead regardless.
  if (ev.impedir) *ev.impedir = true;
}

void ao_sair(framework::App& app) {
  // The map is loaded once, updated for every open window and written once at the end. A window
  // for which registrar gives nothing keeps its earlier entry.
  geometria::Mapa mapa = geometria::carregar_estado();
  bool algum = false;
  for (const auto& r : app.rotulos()) {
    framework::Janela* j = app.janela(r);
    if (!j) continue;
    std::optional<geometria::Geometria> salva;
    if (auto it = mapa.find(r); it != mapa.end()) salva = it->second;
    if (auto g = geometria::registrar(app, *j, salva)) {
      mapa[r] = *g;
      algum = true;
    }
  }
  // Entries of windows that are not open are written back as they were.
  if (algum) gravar_geometrias(mapa);
  // Last: on success the installer takes over and this process ends here.
  atualizacao::instalar_ao_encerrar(app);
}

// ----- window events ---------------------------------------------------------

void salvar_geometria(const framework::App& app, framework::Janela& j) {
  // The whole map is read, one entry is replaced and all of it is written back, so the places of
  // other windows survive. When registrar gives nothing, the file is left as it is.
  geometria::Mapa mapa = geometria::carregar_estado();
  std::optional<geometria::Geometria> salva;
  if (auto it = mapa.find(j.rotulo()); it != mapa.end()) salva = it->second;
  auto g = geometria::registrar(app, j, salva);
  if (!g) return;
  mapa[j.rotulo()] = *g;
  gravar_geometrias(mapa);
}

void ao_pedido_de_fechar(framework::App& app, framework::Janela& janela, const framework::EventoDeJanela& ev) {
  const std::string rotulo = janela.rotulo();
  // Saved before the unsaved-tab check, so the place is recorded even when the close is then held
  // back.
  if (framework::Janela* j = app.janela(rotulo)) salvar_geometria(app, *j);

  escrita::EstadoEscrita* e = app.estado<escrita::EstadoEscrita>();
  if (!e) return;
  // Either no unsaved tab or a release already given lets the close go on. The release is what
  // allows a window with unsaved tabs to close after it was asked.
  if (!escrita::tem_abas_sujas(*e, rotulo) || escrita::fechamento_liberado(*e, rotulo)) return;

  if (auto erro = app.emitir_para(rotulo, "kl://close-requested", nullptr))
    platform::log_linha("[escrita] kl://close-requested para " + rotulo + " falhou: " + *erro);
  const auto numero = escrita::registrar_pedido(*e, rotulo, escrita::TipoDePedido::fechar);
  platform::log_linha("[escrita] fechar " + rotulo + ": aba suja, perguntando à janela");
  escrita::iniciar_vigia(app, *e, rotulo, numero);
  // Reached only when there is something to ask; the earlier returns leave the event alone and the
  // window closes.
  if (ev.impedir) *ev.impedir = true;
}

// Converts the dropped paths to text and registers them as openings against the application's
// roots.
void ao_soltar(framework::App& app, const framework::EventoDeJanela& ev) {
  std::vector<std::string> textos;
  textos.reserve(ev.caminhos.size());
  for (const auto& c : ev.caminhos) textos.push_back(platform::texto_do_caminho(c));
  alcance::registrar_aberturas(textos, alcance::raizes_de(app));
}

// The label is taken by value, so it stays usable whatever becomes of the window meanwhile.
void ao_destruir(framework::App& app, const std::string rotulo) {
  if (rotulo != janelas::rotulos::PREFERENCIAS) {
    const auto abertas = app.rotulos();
    // The destroyed window may still be listed.
    const bool resta_documento = std::any_of(abertas.begin(), abertas.end(), [&](const std::string& r) {
      // The preferences window does not count as a document. If "w2" is destroyed while only
      // "prefs" remains, prefs is closed too; with "w3" still open it stays.
      return r != janelas::rotulos::PREFERENCIAS && r != rotulo;
    });
    if (!resta_documento)
      if (framework::Janela* prefs = app.janela(janelas::rotulos::PREFERENCIAS)) prefs->fechar();
  }
  // Document labels are reused, the lowest free number first. Anything left under "w2" would be
  // taken for the state of the next window to get that label.
  if (escrita::EstadoEscrita* e = app.estado<escrita::EstadoEscrita>()) escrita::esquecer_janela(*e, rotulo);
  if (auto* c = app.estado<janelas::ConteudoDasJanelas>()) {
    janelas::tirar_conteudo(*c, rotulo);
    janelas::tirar_reabertura(*c, rotulo);
  }
  // A leftover restart time could make the first page failure of a new window with this label look
  // like a repeat, and its page would not be loaded again.
  esquecer_reinicios(app, rotulo);
}

}  // namespace

// Must run before the ready event to have an effect there, as the arguments are read at that
// point. A later call replaces the earlier list.
void definir_argumentos_do_processo(std::vector<std::string> argumentos) {
  std::lock_guard lk(trava_dos_argumentos);
  argumentos_definidos = std::move(argumentos);
}

void ao_evento_do_app(framework::App& app, const framework::EventoDoApp& evento) {
  switch (evento.tipo) {
    case framework::TipoEventoDoApp::Pronto:
      ao_ficar_pronto(app);
      break;
    case framework::TipoEventoDoApp::PedidoDeSaida:
      ao_pedido_de_saida(app, evento);
      break;
    case framework::TipoEventoDoApp::Saida:
      ao_sair(app);
      break;
  }
}

void ao_evento_de_janela(framework::App& app, framework::Janela& janela, const framework::EventoDeJanela& evento) {
  switch (evento.tipo) {
    case framework::TipoEventoDeJanela::Movida:
    case framework::TipoEventoDeJanela::Redimensionada:
      // Moves and resizes are only noted here; gravar_geometrias runs on a close request or at
      // exit.
      if (framework::Janela* j = app.janela(janela.rotulo())) geometria::anotar(app, *j);
      break;
    case framework::TipoEventoDeJanela::PedidoDeFechar:
      ao_pedido_de_fechar(app, janela, evento);
      break;
    case framework::TipoEventoDeJanela::Soltura:
      ao_soltar(app, evento);
      break;
    case framework::TipoEventoDeJanela::Destruida:
      ao_destruir(app, janela.rotulo());
      break;
    case framework::TipoEventoDeJanela::PaginaTerminada:
      ao_terminar_pagina(app, janela, evento.motivo);
      break;
  }
}

}  // namespace lib
