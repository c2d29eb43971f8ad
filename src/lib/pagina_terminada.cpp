#include "lib/pagina_terminada.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"
#include "framework/tarefas.hpp"
#include "janelas/carga.hpp"
#include "janelas/conteudo.hpp"
#include "janelas/filas.hpp"
#include "lib/textos.hpp"
#include "platform/log.hpp"

namespace lib {
namespace {

struct DaEscrita {
  std::vector<std::string> sujas;
  std::optional<escrita::TipoDePedido> pedido;
};

// What the writing state held for the window, which then forgets it: the
// unsaved texts were in the page, and a close or quit must not wait for a
// page that is gone. The request counts whether or not the page had
// acknowledged it: one whose question was on screen is still the user's.
DaEscrita esquecer_escrita(framework::App& app, const std::string& rotulo) {
  DaEscrita r;
  escrita::EstadoEscrita* e = app.estado<escrita::EstadoEscrita>();
  if (!e) return r;
  {
    std::lock_guard lk(e->abas_sujas.trava);
    if (auto it = e->abas_sujas.dados.find(rotulo); it != e->abas_sujas.dados.end())
      r.sujas.assign(it->second.begin(), it->second.end());
  }
  r.pedido = escrita::pedido_da_janela(*e, rotulo);
  escrita::esquecer_janela(*e, rotulo);
  return r;
}

// Roots first, so the files open beside their folders; then the tabs in
// their order, then unsaved files the page's last report did not list.
std::vector<std::string> a_reabrir(const std::optional<janelas::Conteudo>& conteudo,
                                   const std::vector<std::string>& sujas) {
  std::vector<std::string> r;
  auto juntar = [&r](const std::vector<std::string>& lista) {
    for (const auto& c : lista)
      if (!c.empty() && std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
  };
  if (conteudo) {
    juntar(conteudo->raizes);
    juntar(conteudo->arquivos);
  }
  juntar(sujas);
  return r;
}

// True when the window's page was given back too recently to try again.
bool cedo_demais(framework::App& app, const std::string& rotulo) {
  auto& reinicios = app.exigir<ReiniciosDePagina>();
  std::lock_guard lk(reinicios.trava);
  const auto agora = reinicios.agora();
  auto it = reinicios.ultimo.find(rotulo);
  if (it != reinicios.ultimo.end() && agora - it->second < ENTRE_REINICIOS) return true;
  reinicios.ultimo[rotulo] = agora;
  return false;
}

}  // namespace

void esquecer_reinicios(framework::App& app, const std::string& rotulo) {
  auto* reinicios = app.estado<ReiniciosDePagina>();
  if (!reinicios) return;
  std::lock_guard lk(reinicios->trava);
  reinicios->ultimo.erase(rotulo);
}

void ao_terminar_pagina(framework::App& app, framework::Janela& janela, const std::string& motivo) {
  const std::string rotulo = janela.rotulo();
  platform::log_linha("[janela] a página de " + rotulo + " terminou: " + motivo);
  const DaEscrita escrita = esquecer_escrita(app, rotulo);
  const auto conteudo = janelas::tirar_conteudo(app.exigir<janelas::ConteudoDasJanelas>(), rotulo);

  if (escrita.pedido == escrita::TipoDePedido::fechar) {
    // The user asked to close and nothing is left to ask about. Not from
    // inside the signal of the view the window holds.
    platform::log_linha("[janela] " + rotulo + ": o pedido de fechar segue sem a página");
    framework::tarefas::depois(std::chrono::milliseconds(0), [&app, rotulo] {
      if (framework::Janela* j = app.janela(rotulo)) j->destruir();
    });
    return;
  }
  if (cedo_demais(app, rotulo)) {
    platform::log_linha("[janela] a página de " + rotulo + " terminou de novo em menos de " +
                        std::to_string(ENTRE_REINICIOS.count()) + "s — não será carregada outra vez");
    janela.mostrar_falha(std::string(PAGINA_PAROU_DE_NOVO));
  } else {
    const auto caminhos = a_reabrir(conteudo, escrita.sujas);
    // Before the page loads: its first drain asks for it.
    janelas::guardar_reabertura(app.exigir<janelas::ConteudoDasJanelas>(), rotulo,
                                conteudo ? conteudo->ativo : std::string());
    if (!caminhos.empty()) {
      auto& fila = app.exigir<janelas::PendingFiles>();
      std::lock_guard lk(fila.trava);
      janelas::enfileirar_caminhos(fila.por_rotulo[rotulo], caminhos, false);
    }
    // Waits for the new page, as every event sent before a page is ready.
    if (auto erro = app.emitir_para(rotulo, "kl://page-restarted", nullptr))
      platform::log_linha("[janela] kl://page-restarted para " + rotulo + " falhou: " + *erro);
    janela.recarregar();
    janelas::vigiar_carga(app, rotulo);
    platform::log_linha("[janela] página de " + rotulo + " carregada de novo; " + std::to_string(caminhos.size()) +
                        " caminho(s) a reabrir");
  }
  if (escrita.pedido == escrita::TipoDePedido::sair) {
    // Asked again: the other windows may still hold unsaved tabs, and one
    // whose page is there is asked about them.
    platform::log_linha("[janela] " + rotulo + ": o pedido de sair segue sem a página");
    app.sair(0);
  }
}

}  // namespace lib
