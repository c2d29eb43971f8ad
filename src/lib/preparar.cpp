#include "lib/preparar.hpp"

#include <algorithm>

#include "alcance/antecipada.hpp"
#include "atualizacao/comandos.hpp"
#include "atualizacao/estado.hpp"
#include "atualizacao/fluxo.hpp"
#include "alcance/comandos.hpp"
#include "alcance/raizes.hpp"
#include "comandos_das_prefs/comandos.hpp"
#include "comandos_das_prefs/sistema.hpp"
#include "comandos_do_editor/comandos.hpp"
#include "editor/descoberta.hpp"
#include "escrita/comandos.hpp"
#include "escrita/backup.hpp"
#include "escrita/estado.hpp"
#include "escrita/rascunhos.hpp"
#include "escrita/retencao.hpp"
#include "platform/gravar_atomico.hpp"
#include "framework/tarefas.hpp"
#include "geometria/janela.hpp"
#include "geometria/rastro.hpp"
#include "lib/eventos.hpp"
#include "lib/pagina_terminada.hpp"
#include "menu/menu.hpp"
#include "janelas/acao_menu.hpp"
#include "janelas/carga.hpp"
#include "janelas/conteudo.hpp"
#include "janelas/filas.hpp"
#include "janelas/janelas.hpp"
#include "janelas/lancamento.hpp"
#include "janelas/rotulos.hpp"
#include "lib/comandos_da_ponte.hpp"
#include "impressao/comandos.hpp"
#include "login/entrada.hpp"
#include "links/comandos.hpp"
#include "marcas/comandos.hpp"
#include "platform/entregar.hpp"
#include "platform/log.hpp"
#include "prefs/prefs.hpp"
#include "configuracao/dados.hpp"

namespace lib {

void vigia_do_boot(framework::App& app) {
  framework::Janela* j = app.janela(janelas::rotulos::PRINCIPAL);
  if (!j || j->visivel()) return;
  platform::log_linha("[boot] on_page_load da main não disparou em 4s — mostrando mesmo assim");
  auto exibicao = geometria::restaurar(app, *j);
  j->mostrar();
  geometria::aplicar_exibicao(*j, exibicao);
}

void registrar_estados(framework::App& app) {
  app.registrar(std::make_shared<atualizacao::Estado>());
  app.registrar(std::make_shared<janelas::VerificacaoPeloMenu>(
      janelas::VerificacaoPeloMenu{[](framework::App& a) { atualizacao::verificar(a, true); }}));
  app.registrar(std::make_shared<janelas::PendingFiles>());
  app.registrar(std::make_shared<janelas::PendingRefusals>());
  app.registrar(std::make_shared<janelas::PendingAction>());
  app.registrar(std::make_shared<janelas::FilaDeLancamento>());
  app.registrar(std::make_shared<janelas::ConteudoDasJanelas>());
  app.registrar(std::make_shared<janelas::VigiasDeCarga>());
  app.registrar(std::make_shared<ReiniciosDePagina>());
  app.registrar(std::make_shared<menu::ListasDoMenu>());
  app.registrar(std::make_shared<prefs::Estado>());
  auto escrita = std::make_shared<escrita::EstadoEscrita>();
  escrita::ligar_rascunhos(*escrita);
  app.registrar(std::move(escrita));
  app.registrar(std::make_shared<alcance::RaizesPermitidas>());
  app.registrar(std::make_shared<alcance::LeituraAntecipada>());
  app.registrar(platform::entregador_do_sistema());
  app.registrar(std::make_shared<geometria::Rastros>());
  app.registrar(std::make_shared<editor::Estado>());
}

void ao_preparar(framework::App& app, const std::vector<std::string>& argumentos, const std::string& pasta) {
  definir_argumentos_do_processo(argumentos);
  // The program's path as started: an upgrade later replaces the file.
  (void)login::programa();

  // Leftovers of a write cut short by a crash, before any data file is read.
  if (auto dados = configuracao::pasta_de_dados()) platform::remover_temporarios_abandonados(*dados);

  // 1. What the user allowed in earlier runs.
  alcance::carregar_raizes(alcance::raizes_de(app));

  // 2. Old drafts and backup copies go, in the background, and so do the
  // temporary files a killed save left beside a user's file.
  escrita::retencao(escrita::pasta_de_rascunhos(), escrita::pasta_de_backup());
  escrita::limpar_temporarios_das_raizes_depois(alcance::raizes_de(app));

  // 3. The menu bar (a failure is logged and start-up goes on without it).
  menu::instalar_menu(app);

  // 4. The page normally asks to be shown; if it never does, show it anyway.
  // A page that has not even loaded by then is loaded again.
  framework::tarefas::depois(std::chrono::milliseconds(ESPERA_DO_BOOT_MS), [&app] { vigia_do_boot(app); });
  if (app.janela(janelas::rotulos::PRINCIPAL)) janelas::vigiar_carga(app, std::string(janelas::rotulos::PRINCIPAL));

  // 5. Browser keys of the main window's web view.
  if (framework::Janela* main = app.janela(janelas::rotulos::PRINCIPAL)) janelas::desligar_atalhos_do_webview(*main);

  // 6. The program's own command line, in front of anything already queued.
  janelas::Lote lote = janelas::classificar_argumentos(argumentos, pasta);
  janelas::abrir_com(app, lote.caminhos, lote.recusas, false);
  // The page reads the first file as soon as it runs: the read starts now.
  if (!lote.caminhos.empty()) alcance::antecipar_leitura(app, lote.caminhos.front());

  // 7. From now on a batch that finds no window gets a new one.
  app.exigir<janelas::FilaDeLancamento>().entregue.store(true);

  // 8. Rescue of the launch queue when "main" is gone.
  if (!app.janela(janelas::rotulos::PRINCIPAL)) {
    auto caminhos = janelas::tirar(app.exigir<janelas::PendingFiles>(), std::string(janelas::rotulos::PRINCIPAL));
    auto recusas = janelas::tirar(app.exigir<janelas::PendingRefusals>(), std::string(janelas::rotulos::PRINCIPAL));
    if (!caminhos.empty() || !recusas.empty()) {
      platform::log_linha("[open-with] fila de lançamento sem a janela `main`: abrindo uma para ela");
      auto c = janelas::criar_janela(app, caminhos, recusas, std::nullopt);
      if (!c.rotulo) platform::log_linha("[open-with] resgate da fila de lançamento falhou: " + c.erro);
    }
  }

  // 9. The updater's own thread, last.
  const bool automacao = janelas::tem_opcao(argumentos, "--automation");
  {
    auto& atualizador = app.exigir<atualizacao::Estado>();
    std::lock_guard lk(atualizador.trava);
    atualizador.ajustes = atualizacao::ajustes_do_processo(automacao);
  }
  atualizacao::iniciar_ciclo(app);
}

std::vector<despacho::Comando> comandos() {
  std::vector<despacho::Comando> v;
  for (const auto* lista : {&comandos_da_ponte::comandos(), &janelas::comandos(), &escrita::comandos(),
                            &alcance::comandos(),
                            &marcas::comandos(), &links::comandos(), &comandos_das_prefs::comandos_do_sistema(),
                            &comandos_das_prefs::comandos(), &impressao::comandos(), &comandos_do_editor::comandos(),
                            &atualizacao::comandos()})
    v.insert(v.end(), lista->begin(), lista->end());
  return v;
}

}  // namespace lib
