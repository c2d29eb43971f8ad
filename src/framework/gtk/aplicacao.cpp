#include "framework/gtk/interno.hpp"

#include <dirent.h>
#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/textos.hpp"
#include "framework/instancia_unica.hpp"
#include "framework/tarefas.hpp"
#include "platform/ambiente.hpp"
#include "platform/pasta_privada.hpp"
#include "platform/utf8.hpp"

namespace framework::gtk {

std::string origem_de(const Configuracao& c) { return c.esquema + "://localhost"; }

std::vector<std::string> AplicacaoGtk::rotulos() const {
  std::vector<std::string> r;
  for (const auto& j : janelas_)
    if (j->aberta()) r.push_back(j->rotulo());
  return r;
}

Janela* AplicacaoGtk::janela(std::string_view rotulo) {
  for (const auto& j : janelas_)
    if (j->aberta() && j->rotulo() == rotulo) return j.get();
  return nullptr;
}

JanelaGtk* AplicacaoGtk::por_view(WebKitWebView* v) {
  for (const auto& j : janelas_)
    if (j->aberta() && j->view() == v) return j.get();
  return nullptr;
}

JanelaGtk* AplicacaoGtk::por_numero(std::uint64_t numero) {
  for (const auto& j : janelas_)
    if (j->aberta() && j->numero() == numero) return j.get();
  return nullptr;
}

std::optional<std::string> AplicacaoGtk::emitir(std::string_view evento, const Json& payload) {
  if (!nome_de_evento_valido(evento)) return EVENTO_INVALIDO.com({platform::prefixo_limitado(evento)});
  Json reg = Json::object();
  reg["event"] = std::string(evento);
  reg["payload"] = payload;
  reg["target"] = nullptr;
  auto texto = std::make_shared<std::string>(json_texto(reg));
  tarefas::no_principal([this, texto] {
    for (const auto& j : janelas_)
      if (j->aberta()) j->entregar_evento(*texto);
  });
  return std::nullopt;
}

std::optional<std::string> AplicacaoGtk::emitir_para(std::string_view rotulo, std::string_view evento,
                                                     const Json& payload) {
  if (!nome_de_evento_valido(evento)) return EVENTO_INVALIDO.com({platform::prefixo_limitado(evento)});
  {
    std::lock_guard lk(trava_rotulos_);
    if (!rotulos_vivos_.count(rotulo)) return JANELA_NAO_ENCONTRADA.com({platform::prefixo_limitado(rotulo)});
  }
  Json reg = Json::object();
  reg["event"] = std::string(evento);
  reg["payload"] = payload;
  reg["target"] = std::string(rotulo);
  auto texto = std::make_shared<std::string>(json_texto(reg));
  std::string alvo(rotulo);
  tarefas::no_principal([this, texto, alvo] {
    for (const auto& j : janelas_)
      if (j->aberta() && j->rotulo() == alvo) j->entregar_evento(*texto);
  });
  return std::nullopt;
}

namespace {

// The page lets go of a closed tab's documents, but the engine collects
// them only when it next needs room: with its defaults (a limit of the
// machine's memory, at most 3 GB, looked at every 30 s), hundreds of
// megabytes of closed tabs stayed held for minutes. Above 40% of 1 GB (as
// the engine counts it, below the process's share of memory), the web
// process is asked every 10 s to collect and give back what it holds free;
// above 30%, to drop its caches. Ten large documents open hold about that
// much, so this also runs while they are read; the process is never killed
// for its size.
std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> ajustes_de_memoria() {
  std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> a(
      webkit_memory_pressure_settings_new(), webkit_memory_pressure_settings_free);
  webkit_memory_pressure_settings_set_memory_limit(a.get(), 1024);
  webkit_memory_pressure_settings_set_conservative_threshold(a.get(), 0.3);
  webkit_memory_pressure_settings_set_strict_threshold(a.get(), 0.4);
  webkit_memory_pressure_settings_set_poll_interval(a.get(), 10);
  return a;
}

}  // namespace

void AplicacaoGtk::sair(int codigo) {
  tarefas::no_principal([this, codigo] { pedir_saida(codigo); });
}

void AplicacaoGtk::pedir_saida(std::optional<int> codigo) {
  if (saindo_) return;
  bool impedir = false;
  if (ganchos_.evento_do_app) {
    EventoDoApp ev{TipoEventoDoApp::PedidoDeSaida, codigo, &impedir};
    ganchos_.evento_do_app(*this, ev);
  }
  if (impedir && codigo != CODIGO_REINICIO) return;
  terminar(codigo.value_or(0));
}

void AplicacaoGtk::terminar(int codigo) {
  if (saindo_) return;
  saindo_ = true;
  codigo_ = codigo;
  if (ganchos_.evento_do_app) {
    EventoDoApp ev{TipoEventoDoApp::Saida, std::nullopt, nullptr};
    ganchos_.evento_do_app(*this, ev);
  }
  gtk_main_quit();
}

JanelaGtk* AplicacaoGtk::construir_janela(const ConfigJanela& cj, WebKitWebView* view_pronta) {
  {
    std::lock_guard lk(trava_rotulos_);
    rotulos_vivos_.insert(cj.rotulo);
  }
  janelas_.push_back(std::make_unique<JanelaGtk>(*this, cj, view_pronta));
  return janelas_.back().get();
}

void AplicacaoGtk::janela_destruida(JanelaGtk* j) {
  {
    std::lock_guard lk(trava_rotulos_);
    rotulos_vivos_.erase(j->rotulo());
  }
  if (!saindo_ && ganchos_.evento_de_janela) {
    EventoDeJanela ev{TipoEventoDeJanela::Destruida, {}, nullptr};
    ganchos_.evento_de_janela(*this, *j, ev);
  }
  // Freed on the next turn of the loop, not now: this runs inside the
  // window's own destroy signal, possibly while the window list is walked.
  // Nothing keeps its address across turns; closures look a label up again.
  tarefas::na_proxima_volta([this, j] {
    std::erase_if(janelas_, [j](const std::unique_ptr<JanelaGtk>& p) { return p.get() == j; });
  });
  if (!saindo_ && rotulos().empty()) pedir_saida(std::nullopt);
}

void AplicacaoGtk::preparar_uma_vez() {
  if (preparado_) return;
  preparado_ = true;
  if (ganchos_.preparar) ganchos_.preparar(*this);
  if (ganchos_.evento_do_app) {
    EventoDoApp ev{TipoEventoDoApp::Pronto, std::nullopt, nullptr};
    ganchos_.evento_do_app(*this, ev);
  }
}

std::vector<Monitor> AplicacaoGtk::monitores() const {
  std::vector<Monitor> r;
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return r;
  for (int i = 0; i < gdk_display_get_n_monitors(d); ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(d, i)) r.push_back(monitor_de(m));
  return r;
}

namespace {

void definir_icones(const TabelaDeRecursos* icones) {
  if (!icones) return;
  std::vector<Ref<GdkPixbuf>> imagens;
  for (std::size_t i = 0; i < icones->n; ++i) {
    auto dados = icones->ler(icones->entradas[i].chave);
    if (!dados) continue;
    Ref<GdkPixbufLoader> carregador = Ref<GdkPixbufLoader>::adotar(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!carregador) continue;
    bool ok = gdk_pixbuf_loader_write(carregador.get(), reinterpret_cast<const guchar*>(dados->data()),
                                      dados->size(), nullptr);
    ok = gdk_pixbuf_loader_close(carregador.get(), nullptr) && ok;
    GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(carregador.get()) : nullptr;
    if (pb) imagens.push_back(Ref<GdkPixbuf>::compartilhar(pb));
  }
  // A missing icon is not worth a word: the windows simply have none.
  if (imagens.empty()) return;
  // The list only borrows the images; GTK takes references of its own.
  std::unique_ptr<GList, decltype(&g_list_free)> lista(nullptr, g_list_free);
  for (const auto& imagem : imagens) lista.reset(g_list_append(lista.release(), imagem.get()));
  gtk_window_set_default_icon_list(lista.get());
}

// The page picks its language from the web view's, which should be the
// user's: "pt_BR.UTF-8" becomes "pt-BR"; "C" and "POSIX" say nothing.
void definir_idiomas(WebKitWebContext* ctx) {
  std::vector<std::string> nomes;
  for (const gchar* const* n = g_get_language_names(); n && *n; ++n) {
    std::string s = *n;
    if (s == "C" || s == "POSIX" || s.empty()) continue;
    s = s.substr(0, s.find_first_of(".@"));
    for (auto& c : s)
      if (c == '_') c = '-';
    if (std::find(nomes.begin(), nomes.end(), s) == nomes.end()) nomes.push_back(s);
  }
  if (nomes.empty()) return;
  std::vector<const gchar*> ptrs;
  for (const auto& n : nomes) ptrs.push_back(n.c_str());
  ptrs.push_back(nullptr);
  webkit_web_context_set_preferred_languages(ctx, ptrs.data());
}

WebKitWebView* ao_criar_view_de_automacao(WebKitAutomationSession*, gpointer dados) {
  auto* app = static_cast<AplicacaoGtk*>(dados);
  // The first view the driver asks for is the main window; later ones are
  // further windows under the configured prefix and the lowest free number.
  ConfigJanela cj = app->config().janela_principal;
  const bool primeira = app->janela(cj.rotulo) == nullptr;
  if (!primeira) {
    const std::string& prefixo = app->config().prefixo_das_outras_janelas;
    int n = 2;
    while (app->janela(prefixo + std::to_string(n))) ++n;
    cj.rotulo = prefixo + std::to_string(n);
    cj.visivel = true;
  }
  Ref<WebKitUserContentManager> ucm = Ref<WebKitUserContentManager>::adotar(webkit_user_content_manager_new());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app->contexto(),
                                            "user-content-manager", ucm.get(), "is-controlled-by-automation",
                                            TRUE, nullptr));
  app->construir_janela(cj, view);
  if (primeira) tarefas::no_principal([app] { app->preparar_uma_vez(); });
  return view;
}

void ao_iniciar_automacao(WebKitWebContext*, WebKitAutomationSession* sessao, gpointer dados) {
  auto* app = static_cast<AplicacaoGtk*>(dados);
  std::unique_ptr<WebKitApplicationInfo, decltype(&webkit_application_info_unref)> dono(
      webkit_application_info_new(), webkit_application_info_unref);
  WebKitApplicationInfo* info = dono.get();
  webkit_application_info_set_name(info, app->config().nome.c_str());
  unsigned maior = 0, menor = 0, correcao = 0;
  std::sscanf(app->config().versao.c_str(), "%u.%u.%u", &maior, &menor, &correcao);
  webkit_application_info_set_version(info, maior, menor, correcao);
  webkit_automation_session_set_application_info(sessao, info);
  g_signal_connect(sessao, "create-web-view", G_CALLBACK(ao_criar_view_de_automacao), app);
}

}  // namespace


// A DRM render node is what a GPU (or a virtual one) offers user programs.
static bool ha_no_de_renderizacao() {
  DIR* d = ::opendir("/dev/dri");
  if (!d) return false;
  bool achou = false;
  while (const dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, "renderD", 7) == 0) {
      achou = true;
      break;
    }
  }
  ::closedir(d);
  return achou;
}

// Before starting its web process WebKit asks the session bus, on the main
// thread and waiting for the answer, where the accessibility bus is. When
// nothing has started that bus yet in this session (the first program after
// login, a fresh session) the question starts it, and the window waits
// ~55 ms for that. Asked here on a thread of its own, while GTK and WebKit
// load, the bus is up by the time WebKit asks. The connection is kept: it is
// the session's shared one, which WebKit then reuses.
static void adiantar_barramento_de_acessibilidade() {
  g_thread_unref(g_thread_new(
      "barramento-a11y",
      [](gpointer) -> gpointer {
        GDBusConnection* sessao = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!sessao) return nullptr;
        GVariant* r = g_dbus_connection_call_sync(sessao, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                  "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (r) g_variant_unref(r);
        return nullptr;
      },
      nullptr));
}

int AplicacaoGtk::rodar() {
  tarefas::marcar_thread_principal();
  // Held for the whole run and never given back: a task handed to the main
  // thread from a worker would otherwise run right there on the worker
  // whenever the loop is not turning (before it starts, after it ends).
  g_main_context_acquire(g_main_context_default());
  if (ganchos_.registrar) ganchos_.registrar(*this);
  std::unique_ptr<InstanciaUnica> instancia;
  if (config_.instancia_unica && !config_.automacao) {
    if (auto pasta = InstanciaUnica::pasta_padrao(config_.nome)) {
      instancia = std::make_unique<InstanciaUnica>(*pasta, config_.nome,
                                                   Encaminhamento{config_.argumentos, config_.pasta_de_trabalho});
      switch (instancia->papel()) {
        case InstanciaUnica::Papel::Encaminhada:
          return 0;
        case InstanciaUnica::Papel::Erro:
          // Better two windows than none: go on without forwarding.
          std::fprintf(stderr, "[instância] %s; seguindo sem instância única\n", instancia->erro().c_str());
          instancia.reset();
          break;
        case InstanciaUnica::Papel::Primaria:
          break;
      }
    } else {
      std::fprintf(stderr, "[instância] sem pasta segura para o socket; seguindo sem instância única\n");
    }
  }
  adiantar_barramento_de_acessibilidade();
  // Without a GPU render node, GL in GTK and WebKit runs on Mesa's software
  // rasteriser: compositing then compiles shaders on the CPU before the first
  // frame and holds more memory, for nothing a plain software paint lacks.
  // Values already in the environment are the user's choice and stay; ours
  // are not passed on to the programs the viewer launches.
  por_software_ = !ha_no_de_renderizacao();
  if (por_software_) {
    platform::definir_para_si("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    platform::definir_para_si("GDK_GL", "disable");
    // Even so WebKit would start EGL in this process twice before the first
    // page: once to ask EGL which render node the web process should use
    // (there is none: we just looked), once to check that buffers can be
    // shared with a web process that composites on the GPU (it will not
    // composite). Each start loads Mesa's software driver and its LLVM,
    // ~28 MiB of relocated pages this process never uses. Naming the device
    // (a path nothing opens while compositing is off) and leaving the shared
    // buffer path out keeps EGL to the web process, which needs it.
    platform::definir_para_si("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null");
    platform::definir_para_si("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  }
  // Scroll bars that are always there, as on the text's own platform: the
  // overlay indicator flashes over a document as its window appears under a
  // resting pointer and keeps changing the screen for seconds while it fades,
  // and a long document is easier to place with its bar in view.
  platform::definir_para_si("GTK_OVERLAY_SCROLLING", "0");
  // An empty window's start calls a handful of the page's functions a few
  // hundred times (the translations, the modules' set-up), enough for the
  // script engine's optimising tier to start its compiler for them: ~3 MiB
  // of the web process that a window showing no document never earns back.
  // Ten times its usual threshold keeps it idle at start; a document's
  // renderers call their functions many thousands of times and reach it a
  // few milliseconds later, with no measurable change in their times.
  platform::definir_para_si("JSC_thresholdForOptimizeAfterWarmUp", "10000");
  // Placing windows and telling their stacking order needs X11; on Wayland
  // desktops this runs through XWayland.
  gdk_set_allowed_backends("x11");
  g_set_prgname(config_.nome.c_str());
  g_set_application_name(config_.nome.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "[janela] sem tela: nenhum servidor X disponível (DISPLAY=%s)\n",
                 g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "");
    return 1;
  }
  definir_icones(config_.icones);
  seguir_esquema_de_cores();
  if (instancia) {
    instancia->ouvir([this](Encaminhamento e) {
      if (ganchos_.segunda_instancia && !saindo_)
        ganchos_.segunda_instancia(*this, std::move(e.argumentos), std::move(e.pasta));
    });
  }

  // WebKit creates its data folder with any missing parents, ours among
  // them, open to everyone: ours comes first, private.
  Texto pasta(g_build_filename(g_get_user_data_dir(), config_.identificador.c_str(), nullptr));
  if (!platform::preparar_pasta_privada(pasta.get(), ::geteuid()))
    std::fprintf(stderr, "[janela] a pasta de dados %s não pôde ser criada\n", pasta.get());
  Texto dados(g_build_filename(g_get_user_data_dir(), config_.identificador.c_str(), "webview", nullptr));
  Texto cache(g_build_filename(g_get_user_cache_dir(), config_.identificador.c_str(), "webview", nullptr));
  Ref<WebKitWebsiteDataManager> gerente = Ref<WebKitWebsiteDataManager>::adotar(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", dados.get(),
                                               "base-cache-directory", cache.get(), nullptr)));
  contexto_ = Ref<WebKitWebContext>::adotar(WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", gerente.get(), "memory-pressure-settings",
      ajustes_de_memoria().get(), nullptr)));
  // The viewer's own model keeps no memory cache, so every page file the
  // preload scanner asked for was asked for again by the parser, the large
  // page script among them (~70 ms of every start). The page's files never
  // change while the program runs; the bridge's answers are kept out of the
  // cache by their own header.
  webkit_web_context_set_cache_model(contexto_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  definir_idiomas(contexto_.get());
  const char* esquema = config_.esquema.c_str();
  webkit_web_context_register_uri_scheme(contexto_.get(), esquema, servir_esquema, this, nullptr);
  WebKitSecurityManager* seg = webkit_web_context_get_security_manager(contexto_.get());
  webkit_security_manager_register_uri_scheme_as_secure(seg, esquema);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seg, esquema);

  if (config_.automacao) {
    webkit_web_context_set_automation_allowed(contexto_.get(), TRUE);
    g_signal_connect(contexto_.get(), "automation-started", G_CALLBACK(ao_iniciar_automacao), this);
  } else {
    tarefas::no_principal([this] {
      construir_janela(config_.janela_principal);
      preparar_uma_vez();
    });
  }

  // A polite kill (logout, a terminal's Ctrl+C) is an exit request like the
  // menu's, so unsaved work is asked about and the geometry is saved.
  auto pedir = +[](gpointer p) -> gboolean {
    static_cast<AplicacaoGtk*>(p)->pedir_saida(std::nullopt);
    return G_SOURCE_CONTINUE;
  };
  g_unix_signal_add(SIGTERM, pedir, this);
  g_unix_signal_add(SIGINT, pedir, this);
  g_unix_signal_add(SIGHUP, pedir, this);

  limpar_sobras_de_impressao();
  gtk_main();
  tarefas::marcar_fim_do_loop();
  // Windows go before the context that serves them.
  for (auto& j : janelas_) j->destruir();
  encerrar_impressoes();
  return codigo_;
}

int rodar(Configuracao config, Ganchos ganchos) {
  // Lives until the process ends: worker threads may still hold it.
  auto* app = new AplicacaoGtk(std::move(config), std::move(ganchos));
  return app->rodar();
}

}  // namespace framework::gtk
