/*
 * Creates document windows and routes files to them. A batch of paths and refusals is filed under
 * the label of the window chosen by janela_para_reusar, and an event then prompts that page to
 * collect it through the take commands. With no window to receive it, the batch waits under "main"
 * until the launch queue has been handed over; after that a new window is created for it. The
 * queues are shared through the app, each behind its own lock, and are filled before the page is
 * told or built. Windows are created and chosen on the main thread, and callers elsewhere wait for
 * that turn.
 */
#include "janelas/janelas.hpp"

#include <algorithm>
#include <thread>

#include "framework/textos.hpp"
#include "janelas/textos.hpp"
#include "alcance/raizes.hpp"
#include "framework/tarefas.hpp"
#include "geometria/janela.hpp"
#include "janelas/carga.hpp"
#include "janelas/conteudo.hpp"
#include "janelas/filas.hpp"
#include "janelas/janela_no_ponto.hpp"
#include "configuracao/configuracao.hpp"
#include "janelas/lancamento.hpp"
#include "janelas/preferencias.hpp"
#include "janelas/rotulos.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"

namespace janelas {
namespace {

std::string juntar(const std::vector<std::string>& itens) {
  std::string r;
  for (const auto& i : itens) {
    if (!r.empty()) r += ", ";
    r += platform::escapar_controles(i);
  }
  return r;
}

framework::ConfigJanela config_de_documento(const std::string& rotulo) {
  const auto& p = configuracao::JANELA_PRINCIPAL;
  framework::ConfigJanela c;
  c.rotulo = rotulo;
  c.endereco = "index.html";
  c.titulo = std::string(p.titulo);
  c.largura = p.largura;
  c.altura = p.altura;
  c.largura_minima = p.largura_minima;
  c.altura_minima = p.altura_minima;
  c.redimensionavel = p.redimensionavel;
  c.tela_cheia = false;
  // Built hidden: criar_janela shows it once its geometry is restored, so it does not appear at
  // the default size and then jump.
  c.visivel = false;
  c.titulo_da_pagina = true;
  return c;
}

// Runs on the main thread and waits; false when the loop has ended.
template <class F>
bool no_principal(F&& f) {
  return framework::tarefas::no_principal_e_esperar(std::forward<F>(f));
}

}  // namespace

std::optional<std::string> janela_para_reusar(framework::App& app) {
  const auto abertos = app.rotulos();
  for (const auto& r : abertos) {
    if (r == rotulos::PREFERENCIAS) continue;
    framework::Janela* j = app.janela(r);
    if (j && j->focada()) return r;
  }
  // Reached when no document window has the focus, for example while the preferences window or
  // another program holds it.
  if (std::find(abertos.begin(), abertos.end(), rotulos::PRINCIPAL) != abertos.end())
    return std::string(rotulos::PRINCIPAL);
  for (const auto& r : abertos)
    if (r != rotulos::PREFERENCIAS) return r;
  return std::nullopt;
}

// Fills the first gap: with "main", "w2" and "w4" open, 2 is taken and 3 is free, so the answer is
// "w3". The list is finite, so the loop ends. A label comes back into use once its window has
// closed, and the answer holds only until another window is created.
std::string proximo_rotulo(const std::vector<std::string>& abertos) {
  for (int n = 2;; ++n) {
    std::string r = std::string(rotulos::PREFIXO_DE_DOCUMENTO) + std::to_string(n);
    if (std::find(abertos.begin(), abertos.end(), r) == abertos.end()) return r;
  }
}

void desligar_atalhos_do_webview(framework::Janela&) {}

// The result has either `rotulo` or `erro` set, and callers test `rotulo`. Capturing locals by
// reference in the lambda is sound because no_principal returns only after the turn has run or the
// loop has ended.
Criada criar_janela(framework::App& app, const std::vector<std::string>& caminhos, const std::vector<Recusa>& recusas,
                    const std::optional<std::string>& acao) {
  auto& arquivos = app.exigir<PendingFiles>();
  auto& recusadas = app.exigir<PendingRefusals>();
  auto& acoes = app.exigir<PendingAction>();
  Criada r;
  // Label choice, filing and build all happen in one turn of the main loop:
  // two creations at once can neither pick the same label nor clear each
  // other's queued files.
  bool rodou = no_principal([&] {
    const std::string rotulo = proximo_rotulo(app.rotulos());
    {
      std::lock_guard lk(recusadas.trava);
      // The label may have belonged to a window that closed before taking its refusals; they must
      // not show up in the new one.
      recusadas.por_rotulo.erase(rotulo);
      if (!recusas.empty()) recusadas.por_rotulo[rotulo] = recusas;
    }
    {
      std::lock_guard lk(arquivos.trava);
      // Erased even when there is nothing new to file, for the same reason as the refusals.
      arquivos.por_rotulo.erase(rotulo);
      if (!caminhos.empty()) arquivos.por_rotulo[rotulo] = caminhos;
    }
    if (acao) {
      std::lock_guard lk(acoes.trava);
      acoes.por_rotulo[rotulo] = *acao;
    }
    // The queues are already filled here, because the page may ask for them as soon as it loads.
    // If the build fails they are emptied again, or the next window given this label would open
    // these files.
    if (auto erro = app.criar_janela(config_de_documento(rotulo))) {
      tirar(arquivos, rotulo);
      tirar(recusadas, rotulo);
      tirar(acoes, rotulo);
      r.erro = *erro;
      return;
    }
    framework::Janela* j = app.janela(rotulo);
    if (j) {
      vigiar_carga(app, rotulo);
      desligar_atalhos_do_webview(*j);
      // Geometry is restored while the window is still hidden; the display state this returns is
      // applied only after the window is shown.
      auto exibicao = geometria::restaurar(app, *j);
      j->mostrar();
      geometria::aplicar_exibicao(*j, exibicao);
      j->focar();
    }
    r.rotulo = rotulo;
  });
  // The lambda did not run, so both fields are still empty and the error has to be set here.
  if (!rodou) r.erro = std::string(framework::SAINDO);
  return r;
}

void abrir_com(framework::App& app, const std::vector<std::string>& caminhos, const std::vector<Recusa>& recusas,
               bool no_fim) {
  if (caminhos.empty() && recusas.empty()) return;
  if (!recusas.empty()) {
    std::vector<std::string> ps;
    for (const auto& r : recusas) ps.push_back(r.path);
    platform::log_linha("[open-with] " + std::to_string(recusas.size()) + " recusado(s): " + juntar(ps));
  }
  if (!caminhos.empty()) {
    platform::log_linha("[open-with] " + std::to_string(caminhos.size()) + " caminho(s): " + juntar(caminhos));
    // Registered before anything is filed, so that a page never learns of a path the reading scope
    // has not yet been given.
    alcance::registrar_aberturas(caminhos, alcance::raizes_de(app));
  }

  std::optional<std::string> alvo;
  // If the loop has ended, the lambda does not run and `alvo` stays empty, the same as having no
  // window.
  no_principal([&] { alvo = janela_para_reusar(app); });

  // Each lock is released before the next one is taken, so this never holds two queues at once and
  // cannot deadlock with code that takes them in another order.
  auto arquivar = [&](const std::string& rotulo) {
    auto& arquivos = app.exigir<PendingFiles>();
    {
      std::lock_guard lk(arquivos.trava);
      enfileirar_caminhos(arquivos.por_rotulo[rotulo], caminhos, no_fim);
    }
    auto& recusadas = app.exigir<PendingRefusals>();
    {
      std::lock_guard lk(recusadas.trava);
      enfileirar_recusas(recusadas.por_rotulo[rotulo], recusas, no_fim);
    }
  };

  if (alvo) {
    arquivar(*alvo);
    // The event carries no paths. It only prompts the page to empty its queues, so the batch must
    // be filed first.
    app.emitir_para(*alvo, "kl://files-pending", nullptr);
    return;
  }
  // During startup a missing window does not call for a new one: the batch stays under "main" for
  // the page that takes that label's queue.
  if (!app.exigir<FilaDeLancamento>().entregue.load()) {
    arquivar(std::string(rotulos::PRINCIPAL));
    return;
  }
  // criar_janela files the batch under the new label itself, so `arquivar` is not called and no
  // event is needed.
  Criada c = criar_janela(app, caminhos, recusas, std::nullopt);
  if (!c.rotulo) platform::log_linha("[open-with] sem janela e sem conseguir abrir uma: " + c.erro);
}

void segunda_instancia(framework::App& app, std::vector<std::string> caminhos, std::vector<Recusa> recusas) {
  std::optional<std::string> alvo;
  // Choosing the window and raising it share one turn, so the window cannot close in between.
  no_principal([&] {
    alvo = janela_para_reusar(app);
    if (!alvo) return;
    if (framework::Janela* j = app.janela(*alvo)) {
      j->desminimizar();
      j->mostrar();
      j->focar();
    }
  });
  // abrir_com returns at once on an empty batch, so a second start without files, while no
  // document window is open, would show nothing unless a window were created here.
  if (!alvo && caminhos.empty() && recusas.empty()) {
    Criada c = criar_janela(app, {}, {}, std::nullopt);
    if (!c.rotulo) platform::log_linha("[instância] não deu para abrir uma janela: " + c.erro);
    return;
  }
  abrir_com(app, caminhos, recusas, true);
}

void ao_segunda_instancia(framework::App& app, std::vector<std::string> argumentos, std::string pasta) {
  // The std::thread constructor throws system_error when the system cannot start another thread;
  // that is logged instead of ending the program.
  try {
    // Classifying asks the disk once per argument: not on the window's thread.
    std::thread([&app, argumentos = std::move(argumentos), pasta = std::move(pasta)] {
      janelas::Lote lote = janelas::classificar_argumentos(argumentos, pasta);
      segunda_instancia(app, std::move(lote.caminhos), std::move(lote.recusas));
    }).detach();
  } catch (const std::system_error& e) {
    platform::log_linha(std::string("[instância] não deu para atender a segunda abertura: ") + e.what());
  }
}

// ---------------------------------------------------------------------------

namespace {

despacho::Resultado kl_send_to_window(const framework::Chamada& c, const despacho::Argumentos& a) {
  std::string rotulo = a.texto("label");
  std::vector<std::string> caminhos = a.lista_de_textos("paths");
  // When the preferences window is not open, its label skips this branch and fails below like that
  // of any other absent window.
  if (rotulo == rotulos::PREFERENCIAS && c.app->janela(rotulo)) {
    // The preferences page has no place for a file: what is sent there goes
    // to the window that would receive any other file, or to a new one.
    if (auto alvo = janela_para_reusar(*c.app)) {
      rotulo = *alvo;
    } else {
      // The new window starts with the paths already in its queue, so the filing and the event
      // below are skipped.
      Criada criada = criar_janela(*c.app, caminhos, {}, std::nullopt);
      if (!criada.rotulo) return despacho::falha(criada.erro);
      return despacho::sucesso();
    }
  }
  framework::Janela* j = c.app->janela(rotulo);
  if (!j) return despacho::falha(JANELA_NAO_EXISTE.com({platform::prefixo_limitado(rotulo)}));
  auto& arquivos = c.app->exigir<PendingFiles>();
  {
    // The lock covers only the insertion and is released before the event goes out, so a page that
    // answers at once does not wait for it.
    std::lock_guard lk(arquivos.trava);
    auto& lista = arquivos.por_rotulo[rotulo];
    lista.insert(lista.end(), caminhos.begin(), caminhos.end());
  }
  if (auto erro = c.app->emitir_para(rotulo, "kl://files-pending", nullptr)) return despacho::falha(*erro);
  j->focar();
  return despacho::sucesso();
}

// Uses the caller's own label, so a page can take only its own window's files. Taking empties the
// queue: each path is delivered once, and a repeated event yields an empty array.
despacho::Resultado kl_take_pending_files(const framework::Chamada& c, const despacho::Argumentos&) {
  framework::Json r = framework::Json::array();
  for (auto& p : tirar(c.app->exigir<PendingFiles>(), c.rotulo)) r.push_back(std::move(p));
  return despacho::sucesso(std::move(r));
}

// Answers null when no action waits, which the page can tell apart from an action with empty text.
despacho::Resultado kl_take_pending_action(const framework::Chamada& c, const despacho::Argumentos&) {
  auto acao = tirar(c.app->exigir<PendingAction>(), c.rotulo);
  return despacho::sucesso(acao ? framework::Json(*acao) : framework::Json(nullptr));
}

despacho::Resultado kl_take_open_refusals(const framework::Chamada& c, const despacho::Argumentos&) {
  framework::Json r = framework::Json::array();
  for (auto& rec : tirar(c.app->exigir<PendingRefusals>(), c.rotulo)) {
    framework::Json o = framework::Json::object();
    o["path"] = std::move(rec.path);
    o["reason"] = std::move(rec.reason);
    r.push_back(std::move(o));
  }
  return despacho::sucesso(std::move(r));
}

// criar_janela waits for the main loop, hence the task form in the table below. The answer is the
// new window's label.
despacho::Resultado kl_new_window(const framework::Chamada& c, const despacho::Argumentos& a) {
  std::vector<std::string> caminhos = a.lista_de_textos("paths");
  Criada criada = criar_janela(*c.app, caminhos, {}, std::nullopt);
  if (!criada.rotulo) return despacho::falha(criada.erro);
  return despacho::sucesso(*criada.rotulo);
}

despacho::Resultado kl_close_window(const framework::Chamada& c, const despacho::Argumentos&) {
  framework::Janela* j = c.app->janela(c.rotulo);
  if (!j) return despacho::falha(JANELA_NAO_EXISTE.com({c.rotulo}));
  j->fechar();
  return despacho::sucesso();
}

}  // namespace

const std::vector<despacho::Comando>& comandos() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<despacho::Comando> v = [] {
    std::vector<despacho::Comando> r = {
      {"kl_send_to_window", despacho::Forma::Principal, despacho::TipoDeErro::Texto, kl_send_to_window},
      {"kl_take_pending_files", despacho::Forma::Imediato, despacho::TipoDeErro::Texto, kl_take_pending_files},
      {"kl_take_pending_action", despacho::Forma::Imediato, despacho::TipoDeErro::Texto, kl_take_pending_action},
      {"kl_take_open_refusals", despacho::Forma::Imediato, despacho::TipoDeErro::Texto, kl_take_open_refusals},
      {"kl_new_window", despacho::Forma::Tarefa, despacho::TipoDeErro::Texto, kl_new_window},
      {"kl_close_window", despacho::Forma::Principal, despacho::TipoDeErro::Texto, kl_close_window},
      comando_janela_no_ponto(),
      comando_do_conteudo(),
      comando_da_reabertura(),
    };
    const auto& prefs = comandos_das_preferencias();
    r.insert(r.end(), prefs.begin(), prefs.end());
    return r;
  }();
  return v;
}

}  // namespace janelas
