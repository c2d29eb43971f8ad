/*
 * Opens the preferences window, or brings it forward when it is already open.
 * abrir_preferencias_na looks for the window and builds it in one turn of the main loop, so two
 * requests at once cannot build it twice. The category reaches the page in one of two ways: inside
 * the address when the window is built, or as an event when it already exists. The page's command
 * hands the work to a detached thread, because opening waits for the main loop.
 */
#include "janelas/preferencias.hpp"

#include <system_error>
#include <thread>

#include "framework/tarefas.hpp"
#include "geometria/janela.hpp"
#include "janelas/acao_menu.hpp"
#include "janelas/carga.hpp"
#include "janelas/janelas.hpp"
#include "janelas/rotulos.hpp"
#include "janelas/textos.hpp"
#include "platform/log.hpp"

namespace janelas {
namespace {

// A category is the page's own word, but it lands in an address: anything
// outside the unreserved characters is percent-encoded.
std::string codificar_na_consulta(std::string_view texto) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string r;
  // Bytes are read as unsigned, since a negative char would index outside HEX. Each byte of a
  // UTF-8 sequence is encoded on its own: "é" is C3 A9, where C3 >> 4 is 12 ("C") and C3 & 0xF is
  // 3, giving "%C3%A9".
  for (unsigned char c : texto) {
    const bool livre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (livre) {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += HEX[c >> 4];
      r += HEX[c & 0xF];
    }
  }
  return r;
}

void trazer_para_frente(framework::App& app, framework::Janela& j, const std::optional<std::string>& categoria) {
  j.desminimizar();
  j.mostrar();
  j.focar();
  // The page is already loaded, so its address can no longer carry the category. Without one, no
  // event is sent.
  if (categoria) app.emitir_para(rotulos::PREFERENCIAS, "kl://prefs-cat", framework::Json(*categoria));
}

// Must run on the main thread, and only when no window holds the preferences label.
void construir(framework::App& app, const std::optional<std::string>& categoria) {
  if (auto erro = app.criar_janela(config_das_preferencias(categoria))) {
    platform::log_linha("[prefs] não deu para abrir a janela: " + *erro);
    return;
  }
  framework::Janela* j = app.janela(rotulos::PREFERENCIAS);
  if (!j) return;
  vigiar_carga(app, std::string(rotulos::PREFERENCIAS));
  desligar_atalhos_do_webview(*j);
  // Never the saved geometry: its built size, kept on its monitor.
  if (auto atual = geometria::atual(*j)) {
    const auto& [retangulo, fator] = *atual;
    // When there is no fit to apply, the window keeps the size and place it was built with.
    if (auto encaixe = geometria::encaixar(app, *j, retangulo, fator, LARGURA_MINIMA_DAS_PREFERENCIAS,
                                           ALTURA_MINIMA_DAS_PREFERENCIAS, false))
      geometria::aplicar(*j, retangulo, encaixe->first, encaixe->second);
  }
  // Shown only after the fit, so the window does not move in front of the user.
  j->mostrar();
  j->focar();
}

void lancar_thread(std::function<void()> f) {
  try {
    std::thread(std::move(f)).detach();
  } catch (const std::system_error& e) {
    platform::log_linha(std::string("[prefs] não deu para abrir a janela: ") + e.what());
  }
}

despacho::Resultado kl_open_prefs_window(const framework::Chamada& c, const despacho::Argumentos& a) {
  std::optional<std::string> categoria = a.texto_opcional("cat");
  // Only this one category passes. An empty optional also compares unequal, and resetting it
  // changes nothing.
  if (categoria != CATEGORIA_DOS_ARQUIVOS) categoria.reset();
  framework::App* app = c.app;
  // The thread outlives this call, so it takes copies of the app pointer and the category and no
  // reference to `c` or to a local.
  lancar_thread([app, categoria] { abrir_preferencias_na(*app, categoria); });
  return despacho::sucesso();
}

// The preferences window has no document area: the manual goes where a menu
// item would.
despacho::Resultado kl_open_manual(const framework::Chamada& c, const despacho::Argumentos&) {
  acao_menu(*c.app, "manual");
  return despacho::sucesso();
}

}  // namespace

framework::ConfigJanela config_das_preferencias(const std::optional<std::string>& categoria) {
  framework::ConfigJanela c;
  c.rotulo = std::string(rotulos::PREFERENCIAS);
  c.endereco = "index.html?prefs=1";
  // Joined with "&" because the address already has a query.
  if (categoria) c.endereco += "&cat=" + codificar_na_consulta(*categoria);
  c.titulo = std::string(static_cast<std::string_view>(TITULO_DAS_PREFERENCIAS));
  c.largura = LARGURA_DAS_PREFERENCIAS;
  c.altura = ALTURA_DAS_PREFERENCIAS;
  c.largura_minima = LARGURA_MINIMA_DAS_PREFERENCIAS;
  c.altura_minima = ALTURA_MINIMA_DAS_PREFERENCIAS;
  c.redimensionavel = true;
  c.visivel = false;
  c.minimizavel = false;
  c.recebe_arquivos = false;
  return c;
}

void abrir_preferencias_na(framework::App& app, const std::optional<std::string>& categoria) {
  // Waits for the turn to finish, which is what lets the lambda hold `categoria` by reference.
  framework::tarefas::no_principal_e_esperar([&] {
    if (framework::Janela* j = app.janela(rotulos::PREFERENCIAS)) {
      trazer_para_frente(app, *j, categoria);
      return;
    }
    construir(app, categoria);
  });
}

void abrir_preferencias(framework::App& app) { abrir_preferencias_na(app, std::nullopt); }

const std::vector<despacho::Comando>& comandos_das_preferencias() {
  static const std::vector<despacho::Comando> v = {
      {"kl_open_prefs_window", despacho::Forma::Imediato, despacho::TipoDeErro::Texto, kl_open_prefs_window},
      // The menu handler works on windows.
      {"kl_open_manual", despacho::Forma::Principal, despacho::TipoDeErro::Texto, kl_open_manual},
  };
  return v;
}

}  // namespace janelas
