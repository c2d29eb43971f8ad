#include "framework/gtk/aplicacao.hpp"

#include <gdk/gdk.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <future>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "framework/acl.hpp"
#include "framework/gtk/gobj.hpp"
#include "framework/instancia_unica.hpp"
#include "framework/tarefas.hpp"

namespace fw::gtk {
namespace {

constexpr const char* ESQUEMA = "kl";
constexpr const char* ORIGEM = "kl://localhost";
constexpr const char* CANAL = "vitral";
constexpr std::string_view PREFIXO_RESPOSTA = "__vitral/resposta/";

std::string aleatorio_hex(std::size_t bytes) {
  std::string r;
  guint8 buf[64];
  if (bytes > sizeof buf) bytes = sizeof buf;
  // GLib's random source is seeded from the system's; a secret needs no more
  // than unpredictability to other pages.
  std::random_device rd;
  for (std::size_t i = 0; i < bytes; ++i) buf[i] = static_cast<guint8>(rd());
  static const char* h = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes; ++i) {
    r += h[buf[i] >> 4];
    r += h[buf[i] & 15];
  }
  return r;
}

std::string json_de_texto(std::string_view s) { return json_texto(Json(std::string(s))); }

class JanelaGtk;

class AplicacaoGtk final : public App {
 public:
  AplicacaoGtk(Configuracao c, Ganchos g) : config_(std::move(c)), ganchos_(std::move(g)) {}

  std::vector<std::string> rotulos() const override;
  Janela* janela(std::string_view rotulo) override;
  std::optional<std::string> emitir(std::string_view evento, const Json& payload) override;
  std::optional<std::string> emitir_para(std::string_view rotulo, std::string_view evento,
                                         const Json& payload) override;
  void sair(int codigo) override;
  std::optional<std::string> criar_janela(const ConfigJanela& cj) override {
    if (saindo_) return "o programa está saindo";
    if (janela(cj.rotulo)) return "já existe uma janela " + cj.rotulo;
    construir_janela(cj);
    return std::nullopt;
  }

  std::vector<Monitor> monitores() const override;
  bool perguntar(const Pergunta& p) override;
  void informar(const std::string& titulo, const std::string& texto) override;
  std::optional<std::vector<std::string>> escolher(const Escolha& e) override;
  std::optional<std::string> definir_menu(const std::vector<ItemDeMenu>& menu) override;
  void ao_menu(std::function<void(App&, const std::string& id)> tratador) override { tratador_menu_ = std::move(tratador); }

  int rodar();
  const std::vector<ItemDeMenu>& menu() const { return menu_; }
  void item_escolhido(const ItemDeMenu& item);
  GtkWindow* janela_para_dialogo();

  JanelaGtk* construir_janela(const ConfigJanela& cj, WebKitWebView* view_pronta = nullptr);
  JanelaGtk* por_view(WebKitWebView* v);
  void janela_destruida(JanelaGtk* j);
  void pedir_saida(std::optional<int> codigo);
  void terminar(int codigo);
  void preparar_uma_vez();

  const Configuracao& config() const { return config_; }
  Ganchos& ganchos() { return ganchos_; }
  WebKitWebContext* contexto() const { return contexto_.get(); }
  bool saindo() const { return saindo_; }

  static void servir_esquema(WebKitURISchemeRequest* req, gpointer dados);

 private:
  Configuracao config_;
  Ganchos ganchos_;
  Ref<WebKitWebContext> contexto_;
  std::vector<std::unique_ptr<JanelaGtk>> janelas_;  // main thread
  mutable std::mutex trava_rotulos_;
  std::set<std::string, std::less<>> rotulos_vivos_;  // readable from any thread
  bool preparado_ = false;
  bool saindo_ = false;
  std::vector<ItemDeMenu> menu_;
  bool tem_menu_ = false;
  std::function<void(App&, const std::string&)> tratador_menu_;
  int codigo_ = 0;
};

// ---------------------------------------------------------------------------

class JanelaGtk final : public Janela {
 public:
  JanelaGtk(AplicacaoGtk& app, const ConfigJanela& cj, WebKitWebView* view_pronta);
  ~JanelaGtk() override = default;

  const std::string& rotulo() const override { return rotulo_; }
  bool visivel() const override { return janela_ && gtk_widget_get_visible(GTK_WIDGET(janela_)); }
  void mostrar() override {
    if (janela_) gtk_widget_show(GTK_WIDGET(janela_));
  }
  void esconder() override {
    if (janela_) gtk_widget_hide(GTK_WIDGET(janela_));
  }
  void focar() override {
    if (janela_) gtk_window_present(janela_);
  }
  bool focada() const override { return janela_ && gtk_window_is_active(janela_); }
  void minimizar() override {
    if (janela_) gtk_window_iconify(janela_);
  }
  void desminimizar() override {
    if (janela_) gtk_window_deiconify(janela_);
  }
  bool minimizada() const override { return estado_ & GDK_WINDOW_STATE_ICONIFIED; }
  void maximizar() override {
    if (janela_) gtk_window_maximize(janela_);
  }
  bool maximizada() const override { return janela_ && gtk_window_is_maximized(janela_); }
  void tela_cheia(bool sim) override {
    if (!janela_) return;
    if (sim) gtk_window_fullscreen(janela_);
    else gtk_window_unfullscreen(janela_);
  }
  bool em_tela_cheia() const override { return estado_ & GDK_WINDOW_STATE_FULLSCREEN; }
  std::optional<Retangulo> conteudo() const override;
  void posicionar(const Retangulo& r) override;
  double fator() const override { return janela_ ? gtk_widget_get_scale_factor(GTK_WIDGET(janela_)) : 1.0; }
  std::optional<Monitor> monitor() const override;
  void executar_edicao(std::string_view comando) override {
    if (view_) webkit_web_view_execute_editing_command(view_, std::string(comando).c_str());
  }
  // The same close request a click on the window's close button makes. Not
  // through gtk_window_close: that does nothing for a window not yet mapped.
  void fechar() override {
    if (janela_) ao_pedir_fechar(GTK_WIDGET(janela_), nullptr, this);
  }
  void montar_menu(const std::vector<ItemDeMenu>& menu);
  void destruir() override {
    if (janela_) gtk_widget_destroy(GTK_WIDGET(janela_));
  }

  WebKitWebView* view() const { return view_; }
  void entregar_evento(std::string registro_json);
  void guardar_resposta(const std::string& id, std::string corpo) { grandes_[id] = std::move(corpo); }
  std::optional<std::string> tirar_resposta(const std::string& id) {
    auto it = grandes_.find(id);
    if (it == grandes_.end()) return std::nullopt;
    std::string s = std::move(it->second);
    grandes_.erase(it);
    return s;
  }
  uint64_t proximo_ouvinte() { return ++ouvintes_; }

 private:
  static gboolean ao_pedir_fechar(GtkWidget*, GdkEvent*, gpointer);
  static void ao_destruir(GtkWidget*, gpointer);
  static gboolean ao_configurar(GtkWidget*, GdkEventConfigure*, gpointer);
  static gboolean ao_mudar_estado(GtkWidget*, GdkEventWindowState*, gpointer);
  static gboolean ao_decidir(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* ao_criar(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean ao_menu_de_contexto(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                      gpointer);
  static void ao_carregar(WebKitWebView*, WebKitLoadEvent, gpointer);
  static void ao_mensagem(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static void ao_receber_arrasto(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, gpointer);
  static gboolean ao_soltar(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  static void ao_sair_do_arrasto(GtkWidget*, GdkDragContext*, guint, gpointer);
  int altura_do_menu() const;

  void tratar_mensagem(const std::string& texto, WebKitScriptMessageReply* reply, JSCValue* valor);
  void operacao_de_evento(Chamada& c);
  std::string script_injetado() const;

  AplicacaoGtk& app_;
  std::string rotulo_;
  std::string segredo_;
  GtkWindow* janela_ = nullptr;
  GtkWidget* caixa_ = nullptr;
  GtkWidget* barra_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<std::string> arrastados_;
  bool arrastando_ = false;
  Ref<WebKitUserContentManager> conteudo_;
  GdkWindowState estado_ = GdkWindowState(0);
  bool pronta_ = false;
  std::deque<std::string> fila_de_eventos_;
  std::map<std::string, std::string> grandes_;
  uint64_t ouvintes_ = 0;

  friend class AplicacaoGtk;
};

// Answers a page call once; hops to the main thread for the reply itself.
class RespostaGtk final : public Resposta {
 public:
  RespostaGtk(AplicacaoGtk& app, WebKitWebView* view, WebKitScriptMessageReply* reply, JSCContext* ctx)
      : app_(app), view_(Ref<WebKitWebView>::compartilhar(view)), ctx_(Ref<JSCContext>::compartilhar(ctx)) {
    reply_ = webkit_script_message_reply_ref(reply);
  }
  ~RespostaGtk() override {
    if (reply_) {
      // Never answered (a task died without a word): the page must not wait
      // forever, and the reply object must go back on the main thread.
      auto* r = reply_;
      auto ctx = ctx_;
      auto devolver = [r, ctx] {
        webkit_script_message_reply_return_error_message(r, "sem resposta");
        webkit_script_message_reply_unref(r);
      };
      if (tarefas::na_thread_principal()) devolver();
      else if (!tarefas::loop_terminou()) tarefas::no_principal(devolver);
    }
  }
  void ok(Json valor) override { enviar(true, std::move(valor)); }
  void erro(Json valor) override { enviar(false, std::move(valor)); }

 private:
  void enviar(bool ok, Json valor) {
    if (usada_.exchange(true)) return;
    Json env = Json::object();
    env["ok"] = ok;
    env[ok ? "v" : "e"] = std::move(valor);
    auto texto = std::make_shared<std::string>(json_texto(env));
    WebKitScriptMessageReply* r = std::exchange(reply_, nullptr);
    auto view = view_;
    auto ctx = ctx_;
    AplicacaoGtk* app = &app_;
    auto responder = [app, r, view, ctx, texto] {
      std::string corpo;
      if (texto->size() > LIMITE_RESPOSTA_DIRETA) {
        if (JanelaGtk* j = app->por_view(view.get())) {
          std::string id = aleatorio_hex(16);
          j->guardar_resposta(id, std::move(*texto));
          corpo = "{\"g\":" + json_de_texto(id) + "}";
        } else {
          corpo = std::move(*texto);
        }
      } else {
        corpo = std::move(*texto);
      }
      Ref<JSCValue> v = Ref<JSCValue>::adotar(jsc_value_new_string(ctx.get(), corpo.c_str()));
      webkit_script_message_reply_return_value(r, v.get());
      webkit_script_message_reply_unref(r);
    };
    if (tarefas::na_thread_principal()) responder();
    else tarefas::no_principal(responder);
  }

  AplicacaoGtk& app_;
  Ref<WebKitWebView> view_;
  Ref<JSCContext> ctx_;
  WebKitScriptMessageReply* reply_ = nullptr;
  std::atomic<bool> usada_{false};
};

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
  const char* permitidos[] = {"kl://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(script_injetado().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidos, nullptr);
  webkit_user_content_manager_add_script(conteudo_.get(), script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(conteudo_.get(), CANAL, nullptr);
  g_signal_connect(conteudo_.get(), "script-message-with-reply-received::vitral", G_CALLBACK(ao_mensagem), this);

  WebKitSettings* s = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(s, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(ao_decidir), this);
  g_signal_connect(view_, "create", G_CALLBACK(ao_criar), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(ao_menu_de_contexto), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(ao_carregar), this);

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
  if (!app.menu().empty()) montar_menu(app.menu());
  // The page never learns dropped paths from the DOM; the toolkit's drag
  // signals carry them.
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(ao_receber_arrasto), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(ao_soltar), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(ao_sair_do_arrasto), this);
  g_signal_connect(janela_, "delete-event", G_CALLBACK(ao_pedir_fechar), this);
  g_signal_connect(janela_, "destroy", G_CALLBACK(ao_destruir), this);
  g_signal_connect(janela_, "configure-event", G_CALLBACK(ao_configurar), this);
  g_signal_connect(janela_, "window-state-event", G_CALLBACK(ao_mudar_estado), this);
  if (cj.tela_cheia) gtk_window_fullscreen(janela_);

  std::string endereco = std::string(ORIGEM) + "/" + cj.endereco;
  webkit_web_view_load_uri(view_, endereco.c_str());
  if (cj.visivel) gtk_widget_show(GTK_WIDGET(janela_));
}

std::string JanelaGtk::script_injetado() const {
  // Runs in the top frame of our own page only, before any page script. The
  // secret stays in this closure: a frame without it (a preview document, say)
  // reaches the message channel but is never answered.
  std::string s = R"JS((function () {
  "use strict";
  var canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vitral;
  if (!canal || window.__VITRAL__) return;
  var SEGREDO = @SEGREDO@;
  var ROTULO = @ROTULO@;
  function enviar(obj) {
    obj.s = SEGREDO;
    return canal.postMessage(JSON.stringify(obj));
  }
  async function invoke(cmd, args) {
    var texto = await enviar({ k: "invoke", c: String(cmd), a: args === undefined ? {} : args });
    var env = JSON.parse(texto);
    if (env.g) {
      var r = await fetch("kl://localhost/__vitral/resposta/" + env.g, { cache: "no-store" });
      env = await r.json();
    }
    if (env.ok) return env.v;
    throw env.e;
  }
  var ouvintes = new Map();
  function alvoDe(opcoes) {
    if (!opcoes || opcoes.target == null) return null;
    return typeof opcoes.target === "string" ? opcoes.target : opcoes.target.label;
  }
  async function listen(evento, fn, opcoes) {
    var alvo = alvoDe(opcoes);
    var id = await invoke("plugin:event|listen", { event: evento, target: alvo });
    ouvintes.set(id, { evento: evento, alvo: alvo, fn: fn });
    return function () {
      ouvintes.delete(id);
      invoke("plugin:event|unlisten", { event: evento, eventId: id }).catch(function () {});
    };
  }
  function emit(evento, payload) {
    return invoke("plugin:event|emit", { event: evento, payload: payload === undefined ? null : payload });
  }
  function emitTo(alvo, evento, payload) {
    var rotulo = typeof alvo === "string" ? alvo : alvo && alvo.label;
    return invoke("plugin:event|emit_to", { target: rotulo, event: evento, payload: payload === undefined ? null : payload });
  }
  function entregar(reg) {
    ouvintes.forEach(function (o, id) {
      if (o.evento !== reg.event) return;
      if (o.alvo !== null && reg.target !== null && o.alvo !== reg.target) return;
      try {
        var r = o.fn({ event: reg.event, payload: reg.payload, id: id });
        if (r && typeof r.then === "function") r.then(null, function (e) { setTimeout(function () { throw e; }); });
      } catch (e) {
        setTimeout(function () { throw e; });
      }
    });
  }
  Object.defineProperty(window, "__VITRAL__", {
    value: Object.freeze({
      core: Object.freeze({ invoke: invoke }),
      event: Object.freeze({ listen: listen, emit: emit, emitTo: emitTo }),
    }),
    writable: false, configurable: false, enumerable: false,
  });
  Object.defineProperty(window, "__VITRAL_INTERNALS__", {
    value: Object.freeze({
      metadata: Object.freeze({
        currentWindow: Object.freeze({ label: ROTULO }),
        currentWebview: Object.freeze({ label: ROTULO }),
      }),
      entregar: entregar,
    }),
    writable: false, configurable: false, enumerable: false,
  });
  enviar({ k: "pronto" });
})();
)JS";
  auto trocar = [&s](std::string_view marca, const std::string& valor) {
    auto p = s.find(marca);
    if (p != std::string::npos) s.replace(p, marca.size(), valor);
  };
  trocar("@SEGREDO@", json_de_texto(segredo_));
  trocar("@ROTULO@", json_de_texto(rotulo_));
  return s;
}

void JanelaGtk::entregar_evento(std::string registro_json) {
  if (!pronta_) {
    fila_de_eventos_.push_back(std::move(registro_json));
    return;
  }
  std::string js = "void window.__VITRAL_INTERNALS__.entregar(" + registro_json + ")";
  webkit_web_view_evaluate_javascript(view_, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void JanelaGtk::ao_mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* reply,
                            gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  std::string texto;
  if (jsc_value_is_string(valor)) {
    char* t = jsc_value_to_string(valor);
    texto = t ? t : "";
    g_free(t);
  }
  j->tratar_mensagem(texto, reply, valor);
}

void JanelaGtk::tratar_mensagem(const std::string& texto, WebKitScriptMessageReply* reply, JSCValue* valor) {
  Json msg = Json::parse(texto, nullptr, false);
  if (!msg.is_object() || !msg.contains("s") || !msg["s"].is_string() || msg["s"].get<std::string>() != segredo_) {
    // Not our page's top frame: no answer beyond a refusal.
    webkit_script_message_reply_return_error_message(reply, "origem recusada");
    return;
  }
  const std::string tipo = msg.value("k", "");
  if (tipo == "pronto") {
    pronta_ = true;
    while (!fila_de_eventos_.empty()) {
      std::string r = std::move(fila_de_eventos_.front());
      fila_de_eventos_.pop_front();
      entregar_evento(std::move(r));
    }
    Ref<JSCValue> v = Ref<JSCValue>::adotar(jsc_value_new_null(jsc_value_get_context(valor)));
    webkit_script_message_reply_return_value(reply, v.get());
    return;
  }
  if (tipo != "invoke" || !msg.contains("c") || !msg["c"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "mensagem inválida");
    return;
  }

  Chamada c;
  c.nome = msg["c"].get<std::string>();
  if (msg.contains("a")) c.args = std::move(msg["a"]);
  else c.args = Json::object();
  c.rotulo = rotulo_;
  c.app = &app_;
  c.resposta = std::make_shared<RespostaGtk>(app_, view_, reply, jsc_value_get_context(valor));

  auto decisao = acl::decidir(c.nome, rotulo_, true);
  if (!decisao.admitida) {
    c.resposta->erro(Json(decisao.erro));
    return;
  }
  if (c.nome.rfind("plugin:event|", 0) == 0) {
    operacao_de_evento(c);
    return;
  }
  bool tomada = app_.ganchos().despachar && app_.ganchos().despachar(c);
  if (!tomada) c.resposta->erro(Json("Command " + c.nome + " not found"));
}

void JanelaGtk::operacao_de_evento(Chamada& c) {
  const std::string op = c.nome.substr(std::string_view("plugin:event|").size());
  const Json& a = *c.args;
  auto texto = [&](const char* k) -> std::optional<std::string> {
    if (a.is_object() && a.contains(k) && a[k].is_string()) return a[k].get<std::string>();
    return std::nullopt;
  };
  auto evento = texto("event");
  if (!evento || !nome_de_evento_valido(*evento)) {
    c.resposta->erro(Json("invalid args `event` for command `" + op +
                          "`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    return;
  }
  Json payload = a.is_object() && a.contains("payload") ? a["payload"] : Json(nullptr);
  if (op == "listen") {
    c.resposta->ok(Json(proximo_ouvinte()));
  } else if (op == "unlisten") {
    c.resposta->ok(Json(nullptr));
  } else if (op == "emit") {
    auto e = app_.emitir(*evento, payload);
    if (e) c.resposta->erro(Json(*e));
    else c.resposta->ok(Json(nullptr));
  } else if (op == "emit_to") {
    auto alvo = texto("target");
    if (!alvo) {
      c.resposta->erro(Json("invalid args `target` for command `emit_to`: command emit_to missing required key target"));
      return;
    }
    auto e = app_.emitir_para(*alvo, *evento, payload);
    if (e) c.resposta->erro(Json(*e));
    else c.resposta->ok(Json(nullptr));
  } else {
    c.resposta->erro(Json("Command " + c.nome + " not found"));
  }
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

gboolean JanelaGtk::ao_decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo,
                               gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decisao);
    return TRUE;
  }
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decisao);
  WebKitNavigationAction* acao = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* pedido = webkit_navigation_action_get_request(acao);
  std::string_view uri = webkit_uri_request_get_uri(pedido);
  const bool principal = webkit_navigation_action_get_frame_name(acao) == nullptr &&
                         !webkit_navigation_action_is_redirect(acao);
  (void)principal;
  bool nossa = uri.substr(0, std::string_view("kl://localhost/").size()) == "kl://localhost/" ||
               uri == "kl://localhost";
  // Preview frames are documents of our own written in place; the main frame
  // only ever shows our page.
  bool quadro_local = uri == "about:srcdoc" || uri == "about:blank";
  if (nossa || (quadro_local && j->pronta_)) return FALSE;
  if (quadro_local && j->app_.config().automacao) return FALSE;
  webkit_policy_decision_ignore(decisao);
  return TRUE;
}

GtkWidget* JanelaGtk::ao_criar(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean JanelaGtk::ao_menu_de_contexto(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                        gpointer) {
  return TRUE;
}

void JanelaGtk::ao_carregar(WebKitWebView*, WebKitLoadEvent ev, gpointer dados) {
  auto* j = static_cast<JanelaGtk*>(dados);
  if (ev == WEBKIT_LOAD_STARTED) {
    // A new document: its listeners are not there yet, so events wait again.
    j->pronta_ = false;
    j->grandes_.clear();
  }
}

// ---------------------------------------------------------------------------

std::vector<std::string> AplicacaoGtk::rotulos() const {
  std::vector<std::string> r;
  for (const auto& j : janelas_)
    if (j->janela_) r.push_back(j->rotulo_);
  return r;
}

Janela* AplicacaoGtk::janela(std::string_view rotulo) {
  for (const auto& j : janelas_)
    if (j->janela_ && j->rotulo_ == rotulo) return j.get();
  return nullptr;
}

JanelaGtk* AplicacaoGtk::por_view(WebKitWebView* v) {
  for (const auto& j : janelas_)
    if (j->janela_ && j->view_ == v) return j.get();
  return nullptr;
}

std::optional<std::string> AplicacaoGtk::emitir(std::string_view evento, const Json& payload) {
  if (!nome_de_evento_valido(evento)) return "nome de evento inválido: " + std::string(evento);
  Json reg = Json::object();
  reg["event"] = std::string(evento);
  reg["payload"] = payload;
  reg["target"] = nullptr;
  auto texto = std::make_shared<std::string>(json_texto(reg));
  tarefas::no_principal([this, texto] {
    for (const auto& j : janelas_)
      if (j->janela_) j->entregar_evento(*texto);
  });
  return std::nullopt;
}

std::optional<std::string> AplicacaoGtk::emitir_para(std::string_view rotulo, std::string_view evento,
                                                     const Json& payload) {
  if (!nome_de_evento_valido(evento)) return "nome de evento inválido: " + std::string(evento);
  {
    std::lock_guard lk(trava_rotulos_);
    if (!rotulos_vivos_.count(rotulo)) return "janela não encontrada: " + std::string(rotulo);
  }
  Json reg = Json::object();
  reg["event"] = std::string(evento);
  reg["payload"] = payload;
  reg["target"] = std::string(rotulo);
  auto texto = std::make_shared<std::string>(json_texto(reg));
  std::string alvo(rotulo);
  tarefas::no_principal([this, texto, alvo] {
    for (const auto& j : janelas_)
      if (j->janela_ && j->rotulo_ == alvo) j->entregar_evento(*texto);
  });
  return std::nullopt;
}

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
    rotulos_vivos_.erase(j->rotulo_);
  }
  if (!saindo_ && ganchos_.evento_de_janela) {
    EventoDeJanela ev{TipoEventoDeJanela::Destruida, {}, nullptr};
    ganchos_.evento_de_janela(*this, *j, ev);
  }
  // The object stays until the loop ends: tasks may still hold its address in
  // a queued closure, and a label is looked up again before any use.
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

void AplicacaoGtk::servir_esquema(WebKitURISchemeRequest* req, gpointer dados) {
  auto* app = static_cast<AplicacaoGtk*>(dados);
  const std::string caminho = caminho_do_pedido(webkit_uri_scheme_request_get_uri(req), ORIGEM);

  auto responder = [req](std::string corpo, const std::string& tipo, const std::string* politica) {
    auto* guardado = new std::string(std::move(corpo));
    GBytes* bytes = g_bytes_new_with_free_func(guardado->data(), guardado->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, guardado);
    Ref<GInputStream> fluxo = Ref<GInputStream>::adotar(g_memory_input_stream_new_from_bytes(bytes));
    gint64 tam = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);
    Ref<WebKitURISchemeResponse> resp =
        Ref<WebKitURISchemeResponse>::adotar(webkit_uri_scheme_response_new(fluxo.get(), tam));
    webkit_uri_scheme_response_set_status(resp.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(resp.get(), tipo.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Once headers are set WebKit takes the type from them alone.
    soup_message_headers_append(h, "Content-Type", tipo.c_str());
    soup_message_headers_append(h, "Access-Control-Allow-Origin", ORIGEM);
    if (politica) soup_message_headers_append(h, "Content-Security-Policy", politica->c_str());
    webkit_uri_scheme_response_set_http_headers(resp.get(), h);
    webkit_uri_scheme_request_finish_with_response(req, resp.get());
  };

  if (std::string_view(caminho).substr(0, PREFIXO_RESPOSTA.size()) == PREFIXO_RESPOSTA) {
    // Only the view that made the call can collect its answer.
    JanelaGtk* j = app->por_view(webkit_uri_scheme_request_get_web_view(req));
    std::optional<std::string> corpo;
    if (j) corpo = j->tirar_resposta(caminho.substr(PREFIXO_RESPOSTA.size()));
    if (!corpo) {
      GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "resposta não encontrada");
      webkit_uri_scheme_request_finish_error(req, e);
      g_error_free(e);
      return;
    }
    responder(std::move(*corpo), "application/json", nullptr);
    return;
  }

  auto servido = servir(*app->config_.paginas, caminho);
  if (!servido) {
    std::string msg = "asset not found: " + caminho;
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, msg.c_str());
    webkit_uri_scheme_request_finish_error(req, e);
    g_error_free(e);
    return;
  }
  const bool html = servido->chave.size() >= 5 && servido->chave.compare(servido->chave.size() - 5, 5, ".html") == 0;
  responder(std::move(servido->corpo), servido->tipo, html ? &app->config_.politica : nullptr);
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
  if (!janela_) return std::nullopt;
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(janela_, &x, &y);
  gtk_window_get_size(janela_, &w, &h);
  int m = altura_do_menu();
  return Retangulo{double(x), double(y + m), double(w), double(h - m)};
}

void JanelaGtk::posicionar(const Retangulo& r) {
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

std::vector<Monitor> AplicacaoGtk::monitores() const {
  std::vector<Monitor> r;
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return r;
  for (int i = 0; i < gdk_display_get_n_monitors(d); ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(d, i)) r.push_back(monitor_de(m));
  return r;
}

// ---------------------------------------------------------------------------
// Drops

std::string texto_de_caminho(const char* uri) {
  gchar* nome = g_filename_from_uri(uri, nullptr, nullptr);
  if (!nome) return {};
  gchar* valido = g_utf8_make_valid(nome, -1);
  std::string r = valido;
  g_free(valido);
  g_free(nome);
  return r;
}

void JanelaGtk::ao_receber_arrasto(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* dados, guint, guint,
                                   gpointer p) {
  auto* j = static_cast<JanelaGtk*>(p);
  gchar** uris = dados ? gtk_selection_data_get_uris(dados) : nullptr;
  std::vector<std::string> caminhos;
  for (gchar** u = uris; u && *u; ++u) {
    std::string c = texto_de_caminho(*u);
    if (!c.empty()) caminhos.push_back(std::move(c));
  }
  g_strfreev(uris);
  if (caminhos.empty()) return;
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
  // GTK sends a leave right before a drop too: decide once the drop had its
  // chance.
  std::string rotulo = j->rotulo_;
  AplicacaoGtk* app = &j->app_;
  tarefas::no_principal([app, rotulo] {
    auto* jj = static_cast<JanelaGtk*>(app->janela(rotulo));
    if (!jj || !jj->arrastando_) return;
    jj->arrastando_ = false;
    jj->arrastados_.clear();
    app->emitir_para(rotulo, "vitral://drag-leave", nullptr);
  });
}

// ---------------------------------------------------------------------------
// Menus

// "Ctrl+Shift+O" → key and modifiers, for showing beside an item.
bool ler_atalho(const std::string& texto, guint* tecla, GdkModifierType* mods) {
  *tecla = 0;
  *mods = GdkModifierType(0);
  if (texto.empty()) return false;
  std::string resto = texto;
  for (;;) {
    auto mais = resto.find('+', 1);
    if (mais == std::string::npos) break;
    std::string mod = resto.substr(0, mais);
    if (mod == "Ctrl") *mods = GdkModifierType(*mods | GDK_CONTROL_MASK);
    else if (mod == "Shift") *mods = GdkModifierType(*mods | GDK_SHIFT_MASK);
    else if (mod == "Alt") *mods = GdkModifierType(*mods | GDK_MOD1_MASK);
    else return false;
    resto = resto.substr(mais + 1);
  }
  static const std::pair<const char*, const char*> nomes[] = {
      {"+", "plus"}, {"-", "minus"}, {"=", "equal"}, {",", "comma"}, {".", "period"},
      {"0", "0"}, {"Esc", "Escape"}, {"Tab", "Tab"}, {"Del", "Delete"},
  };
  std::string nome = resto;
  for (const auto& [de, para] : nomes)
    if (resto == de) nome = para;
  if (nome.size() == 1) nome = std::string(1, char(g_ascii_tolower(nome[0])));
  *tecla = gdk_keyval_from_name(nome.c_str());
  return *tecla != 0 && *tecla != GDK_KEY_VoidSymbol;
}

struct DadosDoItem {
  AplicacaoGtk* app;
  ItemDeMenu item;
};

void ao_ativar_item(GtkMenuItem*, gpointer p) {
  auto* d = static_cast<DadosDoItem*>(p);
  d->app->item_escolhido(d->item);
}

GtkWidget* montar_item(AplicacaoGtk* app, const ItemDeMenu& item, GtkAccelGroup* aceleradores) {
  if (item.tipo == ItemDeMenu::Tipo::Separador) return gtk_separator_menu_item_new();
  GtkWidget* w = gtk_menu_item_new_with_mnemonic(item.texto.c_str());
  gtk_widget_set_sensitive(w, item.habilitado);
  if (item.tipo == ItemDeMenu::Tipo::Submenu) {
    GtkWidget* sub = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(sub), aceleradores);
    for (const auto& f : item.filhos) gtk_menu_shell_append(GTK_MENU_SHELL(sub), montar_item(app, f, aceleradores));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
    return w;
  }
  guint tecla;
  GdkModifierType mods;
  if (ler_atalho(item.atalho, &tecla, &mods)) {
    if (item.ligar_atalho) {
      gtk_widget_add_accelerator(w, "activate", aceleradores, tecla, mods, GTK_ACCEL_VISIBLE);
    } else if (GtkWidget* rotulo = gtk_bin_get_child(GTK_BIN(w)); rotulo && GTK_IS_ACCEL_LABEL(rotulo)) {
      // Shown, not bound: the page handles these keys itself.
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(rotulo), tecla, mods);
    }
  }
  auto* dados = new DadosDoItem{app, item};
  g_signal_connect_data(w, "activate", G_CALLBACK(ao_ativar_item), dados,
                        [](gpointer p, GClosure*) { delete static_cast<DadosDoItem*>(p); }, GConnectFlags(0));
  return w;
}

void JanelaGtk::montar_menu(const std::vector<ItemDeMenu>& menu) {
  if (!janela_) return;
  if (barra_) gtk_widget_destroy(barra_);
  GtkAccelGroup* aceleradores = gtk_accel_group_new();
  gtk_window_add_accel_group(janela_, aceleradores);
  barra_ = gtk_menu_bar_new();
  for (const auto& item : menu) gtk_menu_shell_append(GTK_MENU_SHELL(barra_), montar_item(&app_, item, aceleradores));
  g_object_unref(aceleradores);
  gtk_box_pack_start(GTK_BOX(caixa_), barra_, FALSE, FALSE, 0);
  gtk_widget_show_all(barra_);
}

std::optional<std::string> AplicacaoGtk::definir_menu(const std::vector<ItemDeMenu>& menu) {
  menu_ = menu;
  for (const auto& j : janelas_)
    if (j->janela_ && j->rotulo_ != "prefs") j->montar_menu(menu_);
  return std::nullopt;
}

void AplicacaoGtk::item_escolhido(const ItemDeMenu& item) {
  if (item.tipo == ItemDeMenu::Tipo::Predefinido) {
    JanelaGtk* alvo = nullptr;
    for (const auto& j : janelas_)
      if (j->janela_ && gtk_window_is_active(j->janela_)) alvo = j.get();
    if (!alvo) return;
    const std::string& p = item.predefinido;
    if (p == "undo") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_UNDO);
    else if (p == "redo") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_REDO);
    else if (p == "cut") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_CUT);
    else if (p == "copy") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_COPY);
    else if (p == "paste") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_PASTE);
    else if (p == "select_all") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_SELECT_ALL);
    else if (p == "minimize") alvo->minimizar();
    else if (p == "maximize") {
      if (alvo->maximizada()) gtk_window_unmaximize(alvo->janela_);
      else alvo->maximizar();
    } else if (p == "close_window") alvo->fechar();
    return;
  }
  if (tratador_menu_) tratador_menu_(*this, item.id);
}

// ---------------------------------------------------------------------------
// Dialogs

GtkWindow* AplicacaoGtk::janela_para_dialogo() {
  GtkWindow* qualquer = nullptr;
  for (const auto& j : janelas_) {
    if (!j->janela_) continue;
    if (gtk_window_is_active(j->janela_)) return j->janela_;
    if (!qualquer && gtk_widget_get_visible(GTK_WIDGET(j->janela_))) qualquer = j->janela_;
  }
  return qualquer;
}

bool AplicacaoGtk::perguntar(const Pergunta& p) {
  // The main thread shows the dialog; asking from it would wait on itself.
  if (tarefas::na_thread_principal() || tarefas::loop_terminou()) return false;
  auto resposta = std::make_shared<std::promise<bool>>();
  auto futuro = resposta->get_future();
  tarefas::no_principal([this, p, resposta] {
    GtkWidget* d = gtk_message_dialog_new(janela_para_dialogo(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          p.aviso ? GTK_MESSAGE_WARNING : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                          "%s", p.titulo.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", p.texto.c_str());
    gtk_window_set_title(GTK_WINDOW(d), p.titulo.c_str());
    gtk_dialog_add_button(GTK_DIALOG(d), p.cancelar.c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(d), p.confirmar.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_REJECT);
    auto* guardada = new std::shared_ptr<std::promise<bool>>(resposta);
    g_signal_connect_data(
        d, "response",
        G_CALLBACK(+[](GtkDialog* dlg, gint r, gpointer u) {
          auto* pr = static_cast<std::shared_ptr<std::promise<bool>>*>(u);
          if (*pr) {
            (*pr)->set_value(r == GTK_RESPONSE_ACCEPT);
            pr->reset();
          }
          gtk_widget_destroy(GTK_WIDGET(dlg));
        }),
        guardada,
        [](gpointer u, GClosure*) {
          auto* pr = static_cast<std::shared_ptr<std::promise<bool>>*>(u);
          if (*pr) (*pr)->set_value(false);
          delete pr;
        },
        GConnectFlags(0));
    gtk_widget_show(d);
  });
  while (futuro.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (tarefas::loop_terminou()) return false;
  return futuro.get();
}


std::optional<std::vector<std::string>> AplicacaoGtk::escolher(const Escolha& e) {
  if (tarefas::na_thread_principal() || tarefas::loop_terminou()) return std::nullopt;
  using Resultado = std::optional<std::vector<std::string>>;
  auto resposta = std::make_shared<std::promise<Resultado>>();
  auto futuro = resposta->get_future();
  tarefas::no_principal([this, e, resposta] {
    GtkFileChooserNative* d = gtk_file_chooser_native_new(
        e.titulo.c_str(), janela_para_dialogo(),
        e.pasta ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), e.varios && !e.pasta);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(d), TRUE);
    if (e.pasta_inicial) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), e.pasta_inicial->c_str());
    auto* guardada = new std::shared_ptr<std::promise<Resultado>>(resposta);
    g_signal_connect(d, "response",
                     G_CALLBACK(+[](GtkNativeDialog* dlg, gint r, gpointer u) {
                       auto* pr = static_cast<std::shared_ptr<std::promise<Resultado>>*>(u);
                       Resultado res;
                       if (r == GTK_RESPONSE_ACCEPT) {
                         std::vector<std::string> caminhos;
                         GSList* lista = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dlg));
                         for (GSList* l = lista; l; l = l->next) {
                           caminhos.emplace_back(static_cast<char*>(l->data));
                           g_free(l->data);
                         }
                         g_slist_free(lista);
                         res = std::move(caminhos);
                       }
                       (*pr)->set_value(std::move(res));
                       delete pr;
                       g_object_unref(dlg);
                     }),
                     guardada);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  });
  while (futuro.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (tarefas::loop_terminou()) return std::nullopt;
  return futuro.get();
}

void AplicacaoGtk::informar(const std::string& titulo, const std::string& texto) {
  GtkWidget* d = gtk_message_dialog_new(janela_para_dialogo(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                        GTK_BUTTONS_OK, "%s", titulo.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", texto.c_str());
  gtk_window_set_title(GTK_WINDOW(d), titulo.c_str());
  g_signal_connect(d, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(d);
}

void definir_icones(const TabelaDeRecursos* icones) {
  if (!icones) return;
  GList* lista = nullptr;
  for (std::size_t i = 0; i < icones->n; ++i) {
    auto dados = icones->ler(icones->entradas[i].chave);
    if (!dados) continue;
    Ref<GdkPixbufLoader> carregador = Ref<GdkPixbufLoader>::adotar(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!carregador) continue;
    bool ok = gdk_pixbuf_loader_write(carregador.get(), reinterpret_cast<const guchar*>(dados->data()),
                                      dados->size(), nullptr);
    ok = gdk_pixbuf_loader_close(carregador.get(), nullptr) && ok;
    GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(carregador.get()) : nullptr;
    if (pb) lista = g_list_append(lista, g_object_ref(pb));
  }
  // A missing icon is not worth a word: the windows simply have none.
  if (lista) gtk_window_set_default_icon_list(lista);
  g_list_free_full(lista, g_object_unref);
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
  // further windows under the lowest free "wN".
  ConfigJanela cj = app->config().janela_principal;
  const bool primeira = app->janela(cj.rotulo) == nullptr;
  if (!primeira) {
    int n = 2;
    while (app->janela("w" + std::to_string(n))) ++n;
    cj.rotulo = "w" + std::to_string(n);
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
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config().nome.c_str());
  webkit_application_info_set_version(info, 1, 68, 0);
  webkit_automation_session_set_application_info(sessao, info);
  webkit_application_info_unref(info);
  g_signal_connect(sessao, "create-web-view", G_CALLBACK(ao_criar_view_de_automacao), app);
}

int AplicacaoGtk::rodar() {
  tarefas::marcar_thread_principal();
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
  if (instancia) {
    instancia->ouvir([this](Encaminhamento e) {
      if (ganchos_.segunda_instancia && !saindo_)
        ganchos_.segunda_instancia(*this, std::move(e.argumentos), std::move(e.pasta));
    });
  }

  gchar* dados = g_build_filename(g_get_user_data_dir(), config_.identificador.c_str(), "webview", nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), config_.identificador.c_str(), "webview", nullptr);
  Ref<WebKitWebsiteDataManager> gerente = Ref<WebKitWebsiteDataManager>::adotar(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", dados,
                                               "base-cache-directory", cache, nullptr)));
  g_free(dados);
  g_free(cache);
  contexto_ = Ref<WebKitWebContext>::adotar(webkit_web_context_new_with_website_data_manager(gerente.get()));
  webkit_web_context_set_cache_model(contexto_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  definir_idiomas(contexto_.get());
  webkit_web_context_register_uri_scheme(contexto_.get(), ESQUEMA, servir_esquema, this, nullptr);
  WebKitSecurityManager* seg = webkit_web_context_get_security_manager(contexto_.get());
  webkit_security_manager_register_uri_scheme_as_secure(seg, ESQUEMA);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seg, ESQUEMA);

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

  gtk_main();
  tarefas::marcar_fim_do_loop();
  // Windows go before the context that serves them.
  for (auto& j : janelas_)
    if (j->janela_) gtk_widget_destroy(GTK_WIDGET(j->janela_));
  return codigo_;
}

}  // namespace

int rodar(Configuracao config, Ganchos ganchos) {
  // Lives until the process ends: worker threads may still hold it.
  auto* app = new AplicacaoGtk(std::move(config), std::move(ganchos));
  return app->rodar();
}

}  // namespace fw::gtk
