#include "janelas/acao_menu.hpp"

#include <optional>
#include <system_error>
#include <thread>

#include "janelas/janelas.hpp"
#include "janelas/preferencias.hpp"
#include "configuracao/configuracao.hpp"
#include "platform/idioma.hpp"
#include "platform/log.hpp"

namespace janelas {
namespace {

void lancar_thread(std::function<void()> f) {
  try {
    std::thread(std::move(f)).detach();
  } catch (const std::system_error& e) {
    platform::log_linha(std::string("[menu] sem janela e sem conseguir abrir uma: ") + e.what());
  }
}

// Without any document window, these ids still mean something: a window is
// made for them, and "open" and "manual" wait there until its page boots.
bool cria_janela(const std::string& id) { return id == "new-window" || id == "open" || id == "manual"; }

}  // namespace

void mostrar_sobre(framework::App& app) {
  const auto sobre = configuracao::texto_sobre(platform::idioma_eh_portugues());
  app.informar(sobre.titulo, sobre.corpo);
}

void acao_menu(framework::App& app, const std::string& id) { acao_menu(app, id, lancar_thread); }

void acao_menu(framework::App& app, const std::string& id, const Lancador& lancar) {
  if (id == "quit") {
    // The exit request runs the quit handshake when tabs are unsaved.
    app.sair(0);
    return;
  }
  if (id == "about") {
    mostrar_sobre(app);
    return;
  }
  if (id == "settings") {
    // Built on a thread of its own, which hands the window work back here.
    lancar([&app] { abrir_preferencias(app); });
    return;
  }
  if (id == "check-updates") {
    lancar([&app] {
      abrir_preferencias_na(app, "atualizacoes");
      if (auto* verificacao = app.estado<VerificacaoPeloMenu>(); verificacao && verificacao->rodar)
        verificacao->rodar(app);
    });
    return;
  }
  if (auto alvo = janela_para_reusar(app)) {
    app.emitir_para(*alvo, "kl://menu", framework::Json(id));
    return;
  }
  if (!cria_janela(id)) return;
  std::optional<std::string> acao;
  if (id != "new-window") acao = id;
  lancar([&app, acao] {
    Criada c = criar_janela(app, {}, {}, acao);
    if (!c.rotulo) platform::log_linha("[menu] sem janela e sem conseguir abrir uma: " + c.erro);
  });
}

}  // namespace janelas
