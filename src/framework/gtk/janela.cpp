// A window: a GtkWindow with a menu bar and one web view, its signals,
// geometry and drops.
#include "framework/gtk/interno.hpp"

#include <algorithm>
#include <cmath>

#include "framework/tarefas.hpp"
#include "platform/log.hpp"

namespace framework::gtk {

// ---------------------------------------------------------------------------

JanelaGtk::JanelaGtk(AplicacaoGtk& app, const ConfigJanela& cj, WebKitWebView* view_pronta)
    : app_(app), rotulo_(cj.rotulo), segredo_(aleatorio_hex(32)) {
  if (view_pronta) {
    view_ = view_pronta;
    conteudo_ = Ref<WebKitUserContentManager>::compartilhar(webkit_web_view_get_user_content_manager(view_));
  } else {
    conteudo_ = Ref<WebKitUserContentManager>::adotar(webkit_user_content_manager_new());
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.contexto(),
                                         "user-content-manager", conteudo_.get(), nullptr));
  }

  // One content manager per view: the message signal does not say which view
  // sent a message, so the manager is what tells the windows apart.
  const std::string padrao = app.origem() + "/*";
  const char* permitidos[] = {padrao.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(script_injetado().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidos, nullptr);
  webkit_user_content_manager_add_script(conteudo_.get(), script);
  webkit_user_script_unref(script);
  WebKitUserScript* guarda = webkit_user_script_new_for_world(
      SCRIPT_DA_GUARDA, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      MUNDO_DA_GUARDA, permitidos, nullptr);
  webkit_user_content_manager_add_script(conteudo_.get(), guarda);
  webkit_user_script_unref(guarda);
  webkit_user_content_manager_register_script_message_handler_with_reply(conteudo_.get(), CANAL, nullptr);
  g_signal_connect(conteudo_.get(), "script-message-with-reply-received::vitral", G_CALLBACK(ao_mensagem), this);

  WebKitSettings* s = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(s, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
  if (app.renderizacao_por_software())
    webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(ao_decidir), this);
  g_signal_connect(view_, "create", G_CALLBACK(ao_criar), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(ao_menu_de_contexto), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(ao_carregar), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(ao_falhar_carga), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(ao_terminar_processo), this);
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(ao_mudar_resposta), this);

  janela_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(janela_, cj.titulo.c_str());
  gtk_window_set_default_size(janela_, cj.largura, cj.altura);
  if (cj.largura_minima > 0 || cj.altura_minima > 0) {
    GdkGeometry g{};
    g.min_width = cj.largura_minima;
    g.min_height = cj.altura_minima;
    gtk_window_set_geometry_hints(janela_, nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(janela_, cj.redimensionavel);
  caixa_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(janela_), caixa_);
  gtk_box_pack_end(GTK_BOX(caixa_), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_show(caixa_);
  if (!app.menu().empty() && app.tem_menu(rotulo_)) montar_menu(app.menu());
  if (cj.recebe_arquivos) {
    // The page never learns dropped paths from the DOM; the toolkit's drag
    // signals carry them.
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(ao_receber_arrasto), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(ao_soltar), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(ao_sair_do_arrasto), this);
  } else {
    // The web view makes itself a drop target; without that, a drag over the
    // window shows it cannot be dropped there.
    gtk_drag_dest_unset(GTK_WIDGET(view_));
  }
  if (cj.titulo_da_pagina) g_signal_connect(view_, "notify::title", G_CALLBACK(ao_mudar_titulo), this);
  g_signal_connect(janela_, "delete-event", G_CALLBACK(ao_pedir_fechar), this);
  g_signal_connect(janela_, "destroy", G_CALLBACK(ao_destruir), this);
  g_signal_connect(janela_, "configure-event", G_CALLBACK(ao_configurar), this);
  g_signal_connect(janela_, "window-state-event", G_CALLBACK(ao_mudar_estado), this);
  if (cj.tela_cheia) gtk_window_fullscreen(janela_);
  if (!cj.minimizavel) {
    // The functions and decorations are properties of the native window: it
    // must exist. Window managers take the two apart: leaving out only the
    // function still drew a minimise button that did nothing.
    gtk_widget_realize(GTK_WIDGET(janela_));
    if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(janela_))) {
      // With ALL set, the flags beside it name what is left out.
      gdk_window_set_functions(w, GdkWMFunction(GDK_FUNC_ALL | GDK_FUNC_MINIMIZE));
      gdk_window_set_decorations(w, GdkWMDecoration(GDK_DECOR_ALL | GDK_DECOR_MINIMIZE));
    }
  }

  endereco_ = app.origem() + "/" + cj.endereco;
  webkit_web_view_load_uri(view_, endereco_.c_str());
  if (cj.visivel) gtk_widget_show(GTK_WIDGET(janela_));
}

gboolean JanelaGtk::ao_pedir_fechar(GtkWidget*, GdkEvent*, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  bool impedir = false;
  if (j->app_.ganchos().evento_de_janela && !j->app_.saindo()) {
    EventoDeJanela ev{TipoEventoDeJanela::PedidoDeFechar, {}, &impedir};
    j->app_.ganchos().evento_de_janela(j->app_, *j, ev);
  }
  if (impedir) return TRUE;
  gtk_widget_destroy(GTK_WIDGET(j->janela_));
  return TRUE;
}

void JanelaGtk::ao_destruir(GtkWidget*, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  j->janela_ = nullptr;
  // The view still exists here (the window destroys its children after this
  // handler) but may outlive this object in a reply under way: nothing of it
  // may call back into a window that is gone.
  g_signal_handlers_disconnect_by_data(j->view_, j);
  g_signal_handlers_disconnect_by_data(j->conteudo_.get(), j);
  j->grandes_.clear();
  j->app_.janela_destruida(j);
}

gboolean JanelaGtk::ao_configurar(GtkWidget*, GdkEventConfigure*, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  if (j->app_.ganchos().evento_de_janela && !j->app_.saindo()) {
    // GTK reports moves and resizes together; the handler reads the window's
    // geometry itself, so one kind of event is enough.
    EventoDeJanela ev{TipoEventoDeJanela::Movida, {}, nullptr};
    j->app_.ganchos().evento_de_janela(j->app_, *j, ev);
  }
  return FALSE;
}

gboolean JanelaGtk::ao_mudar_estado(GtkWidget*, GdkEventWindowState* ev, gpointer dados) {
  static_cast<JanelaGtk*>(dados)->estado_ = ev->new_window_state;
  return FALSE;
}

namespace {

bool endereco_nosso(std::string_view uri, std::string_view origem) {
  return uri == origem || (uri.starts_with(origem) && uri.substr(origem.size()).starts_with('/'));
}

}  // namespace

// The main frame only ever shows our page; frames only our page's files or a
// document the page wrote in place. Everything else, about:blank and data:
// included, is refused wherever it is asked for.
gboolean JanelaGtk::ao_decidir(WebKitWebView* view, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo,
                               gpointer dados) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decisao);
    return TRUE;
  }
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decisao);
  WebKitNavigationAction* acao = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
  const std::string_view endereco = uri ? uri : "";
  if (endereco_nosso(endereco, static_cast<JanelaGtk*>(dados)->app_.origem())) return FALSE;
  if (endereco == "about:srcdoc") {
    // The signal says nothing of which frame navigates, and the main frame
    // can ask for about:srcdoc too. The guard beside the page knows whether
    // the page made a frame that is waiting for such a document; the
    // decision waits for its answer.
    webkit_web_view_evaluate_javascript(view, "tomarQuadro()", -1, MUNDO_DA_GUARDA, nullptr, nullptr,
                                        ao_consultar_guarda, g_object_ref(decisao));
    return TRUE;
  }
  webkit_policy_decision_ignore(decisao);
  return TRUE;
}

void JanelaGtk::ao_consultar_guarda(GObject* view, GAsyncResult* resultado, gpointer dados) {
  auto decisao = Ref<WebKitPolicyDecision>::adotar(static_cast<WebKitPolicyDecision*>(dados));
  Ref<JSCValue> v = Ref<JSCValue>::adotar(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), resultado, nullptr));
  if (v && jsc_value_is_boolean(v.get()) && jsc_value_to_boolean(v.get())) webkit_policy_decision_use(decisao.get());
  else webkit_policy_decision_ignore(decisao.get());
}

GtkWidget* JanelaGtk::ao_criar(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

namespace {

// The engine's own item of that action in its menu, or null.
WebKitContextMenuItem* item_da_acao(WebKitContextMenu* menu, WebKitContextMenuAction acao) {
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    if (!webkit_context_menu_item_is_separator(item) && webkit_context_menu_item_get_stock_action(item) == acao)
      return item;
  }
  return nullptr;
}

}  // namespace

// The engine's menu offers reloading the page, which here is the whole
// program: the page cancels the event wherever it has a menu of its own, and
// anything else that reaches here is refused, except a text field. There
// the engine's editing items stay, only those, with the interface's words:
// its own follow the process's locale, not the interface language. Each
// keeps the engine's judgement of whether it applies (nothing selected to
// cut, a read-only field), and an item the engine left out stays out.
//
// Once a menu has been shown, a click the page cancelled still reaches here,
// with an empty menu and the earlier click's target: only the engine's
// items tell a field's menu from that.
gboolean JanelaGtk::ao_menu_de_contexto(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                        WebKitHitTestResult* alvo, gpointer) {
  if (!alvo || !webkit_hit_test_result_context_is_editable(alvo)) return TRUE;
  struct Entrada {
    WebKitContextMenuAction acao;
    const Frase& rotulo;
    bool separar = false;
  };
  static const Entrada ENTRADAS[] = {
      {WEBKIT_CONTEXT_MENU_ACTION_CUT, RECORTAR},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY, COPIAR},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE, COLAR},
      {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, SELECIONAR_TUDO, true},
  };
  std::vector<WebKitContextMenuItem*> novos;
  for (const auto& e : ENTRADAS) {
    WebKitContextMenuItem* dela = item_da_acao(menu, e.acao);
    if (!dela) continue;
    GAction* a = webkit_context_menu_item_get_gaction(dela);
    const bool habilitado = a && g_action_get_enabled(a);
    const std::string rotulo(static_cast<std::string_view>(e.rotulo));
    if (e.separar && !novos.empty()) novos.push_back(webkit_context_menu_item_new_separator());
    WebKitContextMenuItem* item = webkit_context_menu_item_new_from_stock_action_with_label(e.acao, rotulo.c_str());
    if (GAction* b = webkit_context_menu_item_get_gaction(item); b && G_IS_SIMPLE_ACTION(b))
      g_simple_action_set_enabled(G_SIMPLE_ACTION(b), habilitado);
    novos.push_back(item);
  }
  if (novos.empty()) return TRUE;
  webkit_context_menu_remove_all(menu);
  for (WebKitContextMenuItem* item : novos) webkit_context_menu_append(menu, item);
  return FALSE;
}

void JanelaGtk::ao_carregar(WebKitWebView*, WebKitLoadEvent ev, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  switch (ev) {
    case WEBKIT_LOAD_STARTED:
      j->eventos_.carga_iniciada();
      j->inicio_da_carga_ = std::chrono::steady_clock::now();
      j->confirmada_ = false;
      break;
    case WEBKIT_LOAD_COMMITTED:
      // A new document: its listeners are not there yet, so events wait
      // again, and the old one's uncollected answers are no one's.
      j->esquecer_documento();
      j->confirmada_ = true;
      // Its first event: how the desktop wants it, light or dark.
      j->app_.emitir_para(j->rotulo_, EVENTO_DO_ESQUEMA, j->app_.evento_do_esquema());
      break;
    case WEBKIT_LOAD_FINISHED:
      j->entregar_agora(j->eventos_.carga_terminada());
      break;
    default:
      break;
  }
}

namespace {

std::string motivo_do_fim(WebKitWebProcessTerminationReason r) {
  switch (r) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "o processo da página caiu";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "o processo da página passou do limite de memória";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "encerrado pelo programa";
  }
  return "motivo desconhecido (" + std::to_string(int(r)) + ")";
}

}  // namespace

// Nothing of a failed load reached the log before, so a window left blank
// told nothing of why.
gboolean JanelaGtk::ao_falhar_carga(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* erro, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  // Our own refusals of a navigation, and a load replaced by another.
  const bool nosso = erro && ((erro->domain == WEBKIT_NETWORK_ERROR && erro->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
                              (erro->domain == WEBKIT_POLICY_ERROR &&
                               erro->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE));
  if (!nosso) {
    j->falhou_ = true;
    platform::log_linha("[janela] a carga da página de " + j->rotulo_ + " falhou: " +
                        platform::escapar_controles(uri ? uri : "") + ": " +
                        platform::escapar_controles(erro ? erro->message : "?"));
  }
  return FALSE;
}

void JanelaGtk::esquecer_documento() {
  viva_ = false;
  eventos_.carga_confirmada();
  grandes_.clear();
  partes_.clear();
}

void JanelaGtk::ao_terminar_processo(WebKitWebView*, WebKitWebProcessTerminationReason r, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  // Ended by recarregar(), which loads the next page itself.
  if (r == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  j->esquecer_documento();
  std::string motivo = motivo_do_fim(r);
  if (j->app_.ganchos().evento_de_janela && !j->app_.saindo()) {
    EventoDeJanela ev{TipoEventoDeJanela::PaginaTerminada, {}, nullptr, motivo};
    j->app_.ganchos().evento_de_janela(j->app_, *j, ev);
  } else {
    platform::log_linha("[janela] a página de " + j->rotulo_ + " terminou: " + motivo);
  }
}

void JanelaGtk::ao_mudar_resposta(GObject*, GParamSpec*, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  const bool responde = webkit_web_view_get_is_web_process_responsive(j->view_);
  if (responde) j->sem_resposta_desde_.reset();
  else if (!j->sem_resposta_desde_) j->sem_resposta_desde_ = std::chrono::steady_clock::now();
  platform::log_linha("[janela] a página de " + j->rotulo_ + (responde ? " voltou a responder" : " não responde"));
}

EstadoDaCarga JanelaGtk::estado_da_carga() const {
  tarefas::exigir_thread_principal("Janela::estado_da_carga");
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto agora = std::chrono::steady_clock::now();
  EstadoDaCarga r;
  r.desde_o_inicio = duration_cast<milliseconds>(agora - inicio_da_carga_);
  r.confirmada = confirmada_;
  r.documento_retido = documento_retido_;
  r.falhou = falhou_;
  if (sem_resposta_desde_) r.sem_resposta = duration_cast<milliseconds>(agora - *sem_resposta_desde_);
  return r;
}

void JanelaGtk::recarregar() {
  tarefas::exigir_thread_principal("Janela::recarregar");
  if (!view_) return;
  webkit_web_view_terminate_web_process(view_);
  esquecer_documento();
  // The new process starts with a clean record.
  inicio_da_carga_ = std::chrono::steady_clock::now();
  confirmada_ = false;
  documento_retido_ = false;
  falhou_ = false;
  sem_resposta_desde_.reset();
  tirar_falha();
  webkit_web_view_load_uri(view_, endereco_.c_str());
}

void JanelaGtk::mostrar_falha(const std::string& texto) {
  tarefas::exigir_thread_principal("Janela::mostrar_falha");
  if (!janela_) return;
  if (!falha_) {
    falha_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(falha_), TRUE);
    gtk_label_set_selectable(GTK_LABEL(falha_), TRUE);
    gtk_label_set_justify(GTK_LABEL(falha_), GTK_JUSTIFY_CENTER);
    gtk_widget_set_margin_start(falha_, 24);
    gtk_widget_set_margin_end(falha_, 24);
    gtk_box_pack_end(GTK_BOX(caixa_), falha_, TRUE, TRUE, 0);
  }
  gtk_label_set_text(GTK_LABEL(falha_), texto.c_str());
  gtk_widget_hide(GTK_WIDGET(view_));
  gtk_widget_show(falha_);
}

void JanelaGtk::tirar_falha() {
  if (!falha_) return;
  gtk_widget_destroy(falha_);
  falha_ = nullptr;
  if (view_) gtk_widget_show(GTK_WIDGET(view_));
}

// ---------------------------------------------------------------------------
// Geometry. The content area is the web view: the window's own position and
// size, less the menu bar above the view. Using the window's position keeps
// measuring and placing symmetric whatever the window manager's frame.

int JanelaGtk::altura_do_menu() const {
  if (!barra_ || !gtk_widget_get_visible(barra_)) return 0;
  int h = gtk_widget_get_allocated_height(barra_);
  if (h <= 1) {
    GtkRequisition nat{};
    gtk_widget_get_preferred_size(barra_, nullptr, &nat);
    h = nat.height;
  }
  return h;
}

std::optional<Retangulo> JanelaGtk::conteudo() const {
  tarefas::exigir_thread_principal("Janela::conteudo");
  if (!janela_) return std::nullopt;
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(janela_, &x, &y);
  gtk_window_get_size(janela_, &w, &h);
  int m = altura_do_menu();
  return Retangulo{double(x), double(y + m), double(w), double(h - m)};
}

void JanelaGtk::posicionar(const Retangulo& r) {
  tarefas::exigir_thread_principal("Janela::posicionar");
  if (!janela_) return;
  int m = altura_do_menu();
  gtk_window_move(janela_, int(std::lround(r.x)), int(std::lround(r.y)) - m);
  gtk_window_resize(janela_, std::max(1, int(std::lround(r.largura))), std::max(1, int(std::lround(r.altura)) + m));
}

Monitor monitor_de(GdkMonitor* m) {
  GdkRectangle a{}, t{};
  gdk_monitor_get_geometry(m, &a);
  gdk_monitor_get_workarea(m, &t);
  return Monitor{{double(a.x), double(a.y), double(a.width), double(a.height)},
                 {double(t.x), double(t.y), double(t.width), double(t.height)},
                 double(gdk_monitor_get_scale_factor(m))};
}

std::optional<Monitor> JanelaGtk::monitor() const {
  tarefas::exigir_thread_principal("Janela::monitor");
  if (!janela_) return std::nullopt;
  GdkDisplay* d = gdk_display_get_default();
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(janela_));
  GdkMonitor* m = nullptr;
  if (w) {
    m = gdk_display_get_monitor_at_window(d, w);
  } else if (auto c = conteudo()) {
    m = gdk_display_get_monitor_at_point(d, int(c->x + c->largura / 2), int(c->y + c->altura / 2));
  }
  if (!m) return std::nullopt;
  return monitor_de(m);
}

void JanelaGtk::ao_mudar_titulo(GObject*, GParamSpec*, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  const gchar* titulo = webkit_web_view_get_title(j->view_);
  // A page between loads has no title; the window keeps the last one.
  if (titulo && *titulo) gtk_window_set_title(j->janela_, titulo);
}

// ---------------------------------------------------------------------------
// Drops

std::string texto_de_caminho(const char* uri) {
  Texto nome(g_filename_from_uri(uri, nullptr, nullptr));
  if (!nome) return {};
  Texto valido(g_utf8_make_valid(nome.get(), -1));
  return valido.get();
}

void JanelaGtk::ao_receber_arrasto(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* dados, guint, guint,
                                   gpointer p) {
  auto* j = static_cast<JanelaGtk*>(p);
  Textos uris(dados ? gtk_selection_data_get_uris(dados) : nullptr);
  std::vector<std::string> caminhos;
  for (gchar** u = uris.get(); u && *u; ++u) {
    std::string c = texto_de_caminho(*u);
    if (!c.empty()) caminhos.push_back(std::move(c));
  }
  if (caminhos.empty()) return;
  // A drag that comes back before its leave was settled goes on as it was.
  ++j->passo_do_arrasto_;
  const bool novo = !j->arrastando_;
  j->arrastando_ = true;
  j->arrastados_ = std::move(caminhos);
  if (novo) {
    Json p2 = Json::object();
    p2["paths"] = j->arrastados_;
    j->app_.emitir_para(j->rotulo_, "vitral://drag-enter", p2);
  }
}

gboolean JanelaGtk::ao_soltar(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer p) {
  auto* j = static_cast<JanelaGtk*>(p);
  ++j->passo_do_arrasto_;
  std::vector<std::string> caminhos = std::move(j->arrastados_);
  j->arrastados_.clear();
  j->arrastando_ = false;
  if (caminhos.empty()) return FALSE;
  if (j->app_.ganchos().evento_de_janela && !j->app_.saindo()) {
    EventoDeJanela ev{TipoEventoDeJanela::Soltura, caminhos, nullptr};
    j->app_.ganchos().evento_de_janela(j->app_, *j, ev);
  }
  Json p2 = Json::object();
  p2["paths"] = caminhos;
  p2["position"] = Json{{"x", x}, {"y", y}};
  j->app_.emitir_para(j->rotulo_, "vitral://drag-drop", p2);
  return FALSE;
}

void JanelaGtk::ao_sair_do_arrasto(GtkWidget*, GdkDragContext*, guint, gpointer p) {
  auto* j = static_cast<JanelaGtk*>(p);
  // GTK sends a leave right before every drop, from the same event: the drop
  // still needs the paths, so the leave is settled once that event is over,
  // and only when no drop or return of the drag came after it.
  const std::uint64_t passo = ++j->passo_do_arrasto_;
  const std::uint64_t numero = j->numero();
  AplicacaoGtk* app = &j->app_;
  tarefas::depois(std::chrono::milliseconds(0), [app, numero, passo] {
    JanelaGtk* jj = app->por_numero(numero);
    if (!jj || jj->passo_do_arrasto_ != passo || !jj->arrastando_) return;
    jj->arrastando_ = false;
    jj->arrastados_.clear();
    app->emitir_para(jj->rotulo_, "vitral://drag-leave", nullptr);
  });
}

}  // namespace framework::gtk
