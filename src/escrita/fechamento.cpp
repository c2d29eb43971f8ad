/*
 * Carries a close or quit request from its recording to its outcome. A request is numbered and
 * stored per window, and a watchdog thread acts after a wait only if that same number is still
 * stored. Acknowledgement moves the record to a second map for as long as the user is being asked.
 * If the page stays silent, a native question decides; on a yes, pending drafts are written before
 * the window is destroyed or the application exits.
 */
#include "escrita/fechamento.hpp"

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "framework/relogios.hpp"
#include "framework/tarefas.hpp"
#include "framework/pergunta.hpp"
#include "platform/idioma.hpp"
#include "platform/log.hpp"

namespace escrita {

std::string_view texto_do_tipo(TipoDePedido t) { return t == TipoDePedido::sair ? "Sair" : "Fechar"; }

// Numbers start at 1, so none equals the default 0 of Pedido. A window holds one pending request:
// a newer one overwrites it, and the older watchdog later sees a different number and stops.
std::uint64_t registrar_pedido(EstadoEscrita& e, const std::string& rotulo, TipoDePedido tipo) {
  // Numbered before the lock, so numbers rise across threads.
  const std::uint64_t numero = e.contador_de_pedidos.fetch_add(1) + 1;
  std::lock_guard lk(e.pedidos.trava);
  e.pedidos.dados[rotulo] = Pedido{numero, tipo};
  return numero;
}

void reconhecer_pedido(EstadoEscrita& e, const std::string& rotulo) {
  std::optional<TipoDePedido> tipo;
  {
    std::lock_guard lk(e.pedidos.trava);
    auto it = e.pedidos.dados.find(rotulo);
    // Nothing pending means the watchdog already claimed the request or it was withdrawn; a late
    // acknowledgement then opens no question.
    if (it == e.pedidos.dados.end()) return;
    tipo = it->second.tipo;
    e.pedidos.dados.erase(it);
  }
  std::lock_guard lk(e.em_pergunta.trava);
  // try_emplace keeps an existing kind. A stored close followed by a quit becomes a quit, while a
  // stored quit followed by a close stays a quit.
  auto [it, novo] = e.em_pergunta.dados.try_emplace(rotulo, *tipo);
  // A quit asked on top of a close outweighs it: the page's one question
  // now settles both.
  if (!novo && *tipo == TipoDePedido::sair) it->second = *tipo;
}

void encerrar_pergunta(EstadoEscrita& e, const std::string& rotulo) {
  std::lock_guard lk(e.em_pergunta.trava);
  e.em_pergunta.dados.erase(rotulo);
}

// Clears both stages, since the request may be waiting for an acknowledgement or already in
// question.
void retirar_pedido(EstadoEscrita& e, const std::string& rotulo) {
  {
    std::lock_guard lk(e.pedidos.trava);
    e.pedidos.dados.erase(rotulo);
  }
  encerrar_pergunta(e, rotulo);
}

// The unacknowledged request is looked up first, so with a quit pending over a close in question
// the answer is quit. No value means neither stage holds the window.
std::optional<TipoDePedido> pedido_da_janela(EstadoEscrita& e, const std::string& rotulo) {
  {
    std::lock_guard lk(e.pedidos.trava);
    if (auto it = e.pedidos.dados.find(rotulo); it != e.pedidos.dados.end()) return it->second.tipo;
  }
  std::lock_guard lk(e.em_pergunta.trava);
  if (auto it = e.em_pergunta.dados.find(rotulo); it != e.em_pergunta.dados.end()) return it->second;
  return std::nullopt;
}

framework::Pergunta pergunta_sem_resposta(bool portugues) {
  framework::Pergunta p;
  if (portugues) {
    p.titulo = "Alterações não salvas";
    p.texto = "O documento tem alterações não salvas e o app não respondeu.";
    p.confirmar = "Fechar mesmo assim";
    p.cancelar = "Cancelar";
  } else {
    p.titulo = "Unsaved changes";
    p.texto = "The document has unsaved changes and the app did not respond.";
    p.confirmar = "Close anyway";
    p.cancelar = "Cancel";
  }
  p.aviso = true;
  return p;
}

// No value means drafts cannot be kept at all, because a hook is empty or the folder is
// unresolved; 0 means the store was available but wrote nothing. Callers log a count only when
// there is a value. One draft that fails is logged and the rest are still tried.
std::optional<std::size_t> guardar_pendentes(EstadoEscrita& e, const std::optional<std::string>& so_da_janela,
                                             bool como_descartados) {
  if (!e.rascunhos.pasta || !e.rascunhos.gravar) return std::nullopt;
  const std::optional<std::string> pasta = e.rascunhos.pasta();
  if (!pasta) return std::nullopt;

  std::vector<std::pair<std::string, Rascunho>> pares;
  {
    std::lock_guard lk(e.rascunhos_da_janela.trava);
    for (const auto& [rotulo, por_caminho] : e.rascunhos_da_janela.dados) {
      if (so_da_janela && rotulo != *so_da_janela) continue;
      for (const auto& par : por_caminho) pares.push_back(par);
    }
  }
  // Written without the lock: a slow disk must not hold up the page's saves.
  std::size_t gravados = 0;
  for (auto& [caminho, rascunho] : pares) {
    // Changes only the copy taken above; the window's pending draft keeps its own flag.
    if (como_descartados) rascunho.descartado = true;
    GravacaoDeRascunho g = e.rascunhos.gravar(*pasta, caminho, rascunho);
    if (g.erro) {
      platform::log_linha("[escrita] rascunho não gravado (" + platform::escapar_controles(caminho) +
                            "): " + *g.erro);
    } else if (g.gravado) {
      ++gravados;
    }
  }
  return gravados;
}

namespace {

// "3 s", or "300 ms" for a wait shortened under automation.
std::string texto_da_espera(std::chrono::milliseconds espera) {
  // Only whole seconds are shortened: 3000 gives "3 s", while 1500 stays "1500 ms".
  if (espera.count() % 1000 == 0) return std::to_string(espera.count() / 1000) + " s";
  return std::to_string(espera.count()) + " ms";
}

}  // namespace

// Blocks its thread for the wait and again for the question, so iniciar_vigia runs it on a thread
// of its own.
void vigiar_fechamento(framework::App& app, const std::string& rotulo, std::uint64_t numero) {
  const std::chrono::milliseconds espera = framework::escalar(ESPERA_DA_JANELA, app.escala_dos_relogios());
  // The request being watched was recorded in this state.
  EstadoEscrita* e = &app.exigir<EstadoEscrita>();
  if (e->dormir) e->dormir(espera);
  else std::this_thread::sleep_for(espera);

  TipoDePedido tipo;
  {
    std::lock_guard lk(e->pedidos.trava);
    auto it = e->pedidos.dados.find(rotulo);
    // Acknowledged, or replaced by a newer request whose own watchdog decides.
    // Said in the log: a quiet watchdog is otherwise indistinguishable from
    // one still waiting.
    if (it == e->pedidos.dados.end()) {
      platform::log_linha("[escrita] " + rotulo + ": pedido " + std::to_string(numero) + " resolvido antes do prazo");
      return;
    }
    // If request 4 was replaced by 5, the watchdog of 4 leaves here and the record of 5 stays
    // untouched.
    if (it->second.numero != numero) return;
    tipo = it->second.tipo;
    // Erased under the same lock that checked the number, which claims the request: an
    // acknowledgement arriving from now on finds nothing. The lock is released before the
    // question, so an open dialog does not block the other windows' requests.
    e->pedidos.dados.erase(it);
  }
  const std::string tipo_texto(texto_do_tipo(tipo));
  platform::log_linha("[escrita] " + rotulo + " não respondeu em " + texto_da_espera(espera) + " (" + tipo_texto +
                        "): diálogo nativo");

  const framework::Pergunta p = pergunta_sem_resposta(platform::idioma_eh_portugues());
  // On a refusal nothing needs undoing, as the request is already gone; a later close or quit
  // registers a new one.
  if (!framework::perguntar_nativo(app, p.titulo, p.texto, p.confirmar, p.cancelar)) {
    platform::log_linha("[escrita] " + rotulo + ": o usuário cancelou o " + tipo_texto + " sem resposta da janela");
    return;
  }

  // The page could not hand over its texts, so the last drafts it sent are
  // kept as they were.
  const bool sair = tipo == TipoDePedido::sair;
  // A quit keeps the drafts of all windows, a close only those of this one. This must come before
  // the confirmation, which destroys the window or exits.
  if (auto n = guardar_pendentes(*e, sair ? std::nullopt : std::optional<std::string>(rotulo), false))
    platform::log_linha("[escrita] " + rotulo + ": " + std::to_string(*n) + " rascunho(s) gravado(s) antes do " +
                          tipo_texto + " sem resposta");

  if (sair) confirmar_saida(app);
  else confirmar_fechamento(app, rotulo);
}

void iniciar_vigia(framework::App& app, EstadoEscrita& e, const std::string& rotulo, std::uint64_t numero) {
  // The label and number are copied because the thread outlives this call; the application is held
  // by reference and must outlive the watchdog.
  auto corpo = [&app, rotulo, numero] { vigiar_fechamento(app, rotulo, numero); };
  try {
    if (e.iniciar_thread) e.iniciar_thread(std::move(corpo));
    else std::thread(std::move(corpo)).detach();
  } catch (const std::system_error& erro) {
    // A thread that cannot start is logged instead of thrown to the caller, and the request stays
    // recorded.
    platform::log_linha("[escrita] vigia de " + rotulo + " não começou: " + erro.what());
  }
}

// The label is marked as released and its requests withdrawn before the window is destroyed, so
// code that consults the state during the destruction already sees the close as confirmed.
void confirmar_fechamento(framework::App& app, const std::string& rotulo) {
  if (EstadoEscrita* e = app.estado<EstadoEscrita>()) {
    {
      std::lock_guard lk(e->fechamento_liberado.trava);
      e->fechamento_liberado.dados.insert(rotulo);
    }
    retirar_pedido(*e, rotulo);
  }
  bool existia = true;
  // Windows live on the main thread; destroying raises no close request, so
  // no second handshake starts.
  const bool rodou = framework::tarefas::no_principal_e_esperar([&] {
    framework::Janela* j = app.janela(rotulo);
    if (!j) {
      existia = false;
      return;
    }
    j->destruir();
  });
  // When the task did not run, `existia` still has its initial value and says nothing about the
  // window, so both flags are checked.
  if (rodou && !existia) platform::log_linha("[escrita] fechar " + rotulo + ": a janela não existe mais");
}

void confirmar_saida(framework::App& app) {
  if (EstadoEscrita* e = app.estado<EstadoEscrita>()) {
    // Set before the requests are cleared and before the exit starts, so the confirmation is
    // already visible during both.
    e->saida_confirmada.exchange(true);
    // Watchdogs still asleep must find nothing to ask about.
    {
      std::lock_guard lk(e->pedidos.trava);
      e->pedidos.dados.clear();
    }
    std::lock_guard lk(e->em_pergunta.trava);
    e->em_pergunta.dados.clear();
  }
  platform::log_linha("[escrita] saída confirmada com abas sujas");
  app.sair(0);
}

void descartar_todos(framework::App& app) {
  if (EstadoEscrita* e = app.estado<EstadoEscrita>()) {
    // Every window's drafts are stored with the discarded mark before the exit, so the texts given
    // up here still reach the drafts store. Without a usable store the exit goes ahead and no
    // count is logged.
    if (auto n = guardar_pendentes(*e, std::nullopt, true))
      platform::log_linha("[escrita] Descartar todos: " + std::to_string(*n) +
                            " rascunho(s) descartado(s) guardado(s)");
  }
  confirmar_saida(app);
}

}  // namespace escrita
