// The command bridge: the script every page gets, the messages it sends,
// the answers and the events that go back.
#include "framework/gtk/interno.hpp"

#include <random>

#include "framework/acl.hpp"
#include "framework/compacto.hpp"
#include "framework/mensagem.hpp"
#include "framework/tarefas.hpp"
#include "platform/utf8.hpp"

namespace framework::gtk {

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
  void ok(JsonEscrito escrito) override {
    if (usada_.exchange(true)) return;
    // The bytes json_texto writes for the envelope around this value, put
    // around it in place: a large answer is not copied whole once more.
    constexpr std::string_view abre = "{\"ok\":true,\"v\":";
    std::string texto = std::move(escrito.texto);
    texto.insert(0, abre);
    texto.push_back('}');
    entregar(std::move(texto));
  }

 private:
  void enviar(bool ok, Json valor) {
    if (usada_.exchange(true)) return;
    Json env = Json::object();
    env["ok"] = ok;
    env[ok ? "v" : "e"] = std::move(valor);
    entregar(json_texto(env));
  }

  void entregar(std::string envelope) {
    auto texto = std::make_shared<std::string>(std::move(envelope));
    // Packed here, on the caller's thread, not on the main one.
    bool compacta = false;
    if (texto->size() > LIMITE_RESPOSTA_DIRETA) {
      if (auto pacote = compactar(*texto)) {
        *texto = std::move(*pacote);
        compacta = true;
      }
    }
    WebKitScriptMessageReply* r = std::exchange(reply_, nullptr);
    auto view = view_;
    auto ctx = ctx_;
    AplicacaoGtk* app = &app_;
    auto responder = [app, r, view, ctx, texto, compacta] {
      std::string corpo;
      if (compacta || texto->size() > LIMITE_RESPOSTA_DIRETA) {
        if (JanelaGtk* j = app->por_view(view.get())) {
          std::string id = aleatorio_hex(16);
          const std::size_t tamanho = texto->size();
          j->guardar_resposta(id, {std::move(*texto), compacta});
          corpo = "{\"g\":" + json_de_texto(id) + (compacta ? ",\"z\":" + std::to_string(tamanho) + "}" : "}");
        } else if (compacta) {
          // The view is gone: nobody will read it, but the reply must still go.
          corpo = "{\"ok\":false,\"e\":\"janela fechada\"}";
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
  std::string s = SCRIPT_DA_PONTE;
  auto trocar = [&s](std::string_view marca, const std::string& valor) {
    auto p = s.find(marca);
    if (p != std::string::npos) s.replace(p, marca.size(), valor);
  };
  trocar("@SEGREDO@", json_de_texto(segredo_));
  trocar("@ROTULO@", json_de_texto(rotulo_));
  trocar("@ORIGEM@", json_de_texto(app_.origem()));
  return s;
}

void JanelaGtk::entregar_evento(std::string registro_json) {
  entregar_agora(eventos_.enviar(std::move(registro_json)));
}

void JanelaGtk::entregar_agora(const std::vector<std::string>& registros) {
  for (const auto& r : registros) {
    std::string js = "void window.__VITRAL_INTERNALS__.entregar(" + r + ")";
    webkit_web_view_evaluate_javascript(view_, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

namespace {

// A text member of a message object, or nothing.
std::optional<std::string> membro_de_texto(JSCValue* objeto, const char* nome) {
  Ref<JSCValue> v = Ref<JSCValue>::adotar(jsc_value_object_get_property(objeto, nome));
  if (!v || !jsc_value_is_string(v.get())) return std::nullopt;
  Texto t(jsc_value_to_string(v.get()));
  return t ? std::string(t.get()) : std::string();
}

}  // namespace

void JanelaGtk::ao_mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* reply,
                            gpointer dados) {
  static_cast<JanelaGtk*>(dados)->tratar_mensagem(valor, reply);
}

void JanelaGtk::tratar_mensagem(JSCValue* valor, WebKitScriptMessageReply* reply) {
  // The bridge script sends an object whose members are texts; the arguments
  // are JSON text of their own. So the sender is known before anything it
  // wrote has to be understood.
  const bool objeto = jsc_value_is_object(valor) && !jsc_value_is_array(valor);
  auto segredo = objeto ? membro_de_texto(valor, "s") : std::nullopt;
  if (!segredo || *segredo != segredo_) {
    // Not our page's top frame: no answer beyond a refusal.
    webkit_script_message_reply_return_error_message(reply, "origem recusada");
    return;
  }
  const std::string tipo = membro_de_texto(valor, "k").value_or("");
  if (tipo == "pronto") {
    entregar_agora(eventos_.pagina_pronta());
    Ref<JSCValue> v = Ref<JSCValue>::adotar(jsc_value_new_null(jsc_value_get_context(valor)));
    webkit_script_message_reply_return_value(reply, v.get());
    return;
  }
  auto nome = membro_de_texto(valor, "c");
  if (tipo != "invoke" || !nome) {
    webkit_script_message_reply_return_error_message(reply, "mensagem inválida");
    return;
  }

  Chamada c;
  c.nome = std::move(*nome);
  if (auto texto = membro_de_texto(valor, "a")) {
    auto lidos = ler_argumentos(*texto);
    if (auto* v = std::get_if<Json>(&lidos)) c.args = std::move(*v);
    else c.ilegiveis = std::move(std::get<ArgumentosIlegiveis>(lidos));
  } else {
    c.args = Json::object();
  }
  c.rotulo = rotulo_;
  c.app = &app_;
  c.resposta = std::make_shared<RespostaGtk>(app_, view_, reply, jsc_value_get_context(valor));

  auto decisao = acl::decidir(c.nome, rotulo_, true, app_.config().janelas_com_eventos);
  if (!decisao.admitida) {
    c.resposta->erro(Json(decisao.erro));
    return;
  }
  if (c.nome.rfind("plugin:event|", 0) == 0) {
    operacao_de_evento(c);
    return;
  }
  bool tomada = app_.ganchos().despachar && app_.ganchos().despachar(c);
  if (!tomada) c.resposta->erro(Json("Command " + platform::prefixo_limitado(c.nome) + " not found"));
}

void JanelaGtk::operacao_de_evento(Chamada& c) {
  const std::string op = c.nome.substr(std::string_view("plugin:event|").size());
  if (c.ilegiveis) {
    c.resposta->erro(
        Json("invalid args `" + c.ilegiveis->chave + "` for command `" + op + "`: " + c.ilegiveis->motivo));
    return;
  }
  Json& a = *c.args;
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
  Json payload = a.is_object() && a.contains("payload") ? std::move(a["payload"]) : Json(nullptr);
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
    c.resposta->erro(Json("Command " + platform::prefixo_limitado(c.nome) + " not found"));
  }
}

}  // namespace framework::gtk
