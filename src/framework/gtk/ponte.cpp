// The command bridge: the script every page gets, the messages it sends,
// the answers and the events that go back.
#include "framework/gtk/interno.hpp"

#include <random>

#include "framework/acl.hpp"
#include "framework/tarefas.hpp"
#include "platform/utf8.hpp"

namespace fw::gtk {

std::string aleatorio_hex(std::size_t bytes) {
  std::string r;
  guint8 buf[64];
  if (bytes > sizeof buf) bytes = sizeof buf;
  // random_device reads the kernel's random source on Linux: the secret must
  // be unguessable to any other frame.
  std::random_device rd;
  for (std::size_t i = 0; i < bytes; ++i) buf[i] = static_cast<guint8>(rd());
  static const char* h = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes; ++i) {
    r += h[buf[i] >> 4];
    r += h[buf[i] & 15];
  }
  return r;
}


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
  if (!tomada) c.resposta->erro(Json("Command " + plataforma::prefixo_limitado(c.nome) + " not found"));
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
    c.resposta->erro(Json("Command " + plataforma::prefixo_limitado(c.nome) + " not found"));
  }
}

}  // namespace fw::gtk
