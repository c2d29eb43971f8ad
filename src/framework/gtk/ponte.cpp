// The command bridge: the script every page gets, the messages it sends,
// the answers and the events that go back.
#include "framework/gtk/interno.hpp"

#include <charconv>
#include <cstring>
#include <random>

#include "framework/textos.hpp"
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
// JavaScriptCore and WebKit objects are referenced, used and released on the
// main thread only: the last reference to the message's script context
// dropped on a pool thread tears the context down under a main thread still
// reading values of it. So this object, which any thread may copy, answer
// through and destroy, holds them as plain pointers whose references were
// taken on the main thread and are given back there, once, by whichever of
// the reply or the destructor gets to them.
class RespostaGtk final : public Resposta {
 public:
  // Main thread.
  RespostaGtk(AplicacaoGtk& app, std::uint64_t janela, WebKitScriptMessageReply* reply, JSCContext* ctx)
      : app_(app), janela_(janela), reply_(webkit_script_message_reply_ref(reply)),
        ctx_(JSC_CONTEXT(g_object_ref(ctx))) {}
  ~RespostaGtk() override {
    if (usada_.exchange(true)) return;
    // Never answered (a task died without a word): the page must not wait
    // forever. Once the main loop has ended nobody reads the answer, and the
    // references are left to the end of the process rather than released on
    // the wrong thread.
    auto* r = reply_;
    auto* ctx = ctx_;
    auto devolver = [r, ctx] {
      webkit_script_message_reply_return_error_message(r, std::string(SEM_RESPOSTA).c_str());
      soltar(r, ctx);
    };
    if (tarefas::na_thread_principal()) devolver();
    else if (!tarefas::loop_terminou()) tarefas::no_principal(devolver);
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
  static void soltar(WebKitScriptMessageReply* r, JSCContext* ctx) {
    webkit_script_message_reply_unref(r);
    g_object_unref(ctx);
  }

  void enviar(bool ok, Json valor) {
    if (usada_.exchange(true)) return;
    Json env = Json::object();
    env["ok"] = ok;
    env[ok ? "v" : "e"] = std::move(valor);
    entregar(json_texto(env));
  }

  // Called once, by whoever set usada_.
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
    // Only plain pointers and values are captured: copies of this closure,
    // and its destruction, may happen on any thread.
    WebKitScriptMessageReply* r = reply_;
    JSCContext* ctx = ctx_;
    AplicacaoGtk* app = &app_;
    const std::uint64_t janela = janela_;
    auto responder = [app, janela, r, ctx, texto, compacta] {
      std::string corpo;
      if (compacta || texto->size() > LIMITE_RESPOSTA_DIRETA) {
        if (JanelaGtk* j = app->por_numero(janela)) {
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
      {
        Ref<JSCValue> v = Ref<JSCValue>::adotar(jsc_value_new_string(ctx, corpo.c_str()));
        webkit_script_message_reply_return_value(r, v.get());
      }
      soltar(r, ctx);
    };
    if (tarefas::na_thread_principal()) responder();
    else if (!tarefas::loop_terminou()) tarefas::no_principal(responder);
  }

  AplicacaoGtk& app_;
  const std::uint64_t janela_;
  WebKitScriptMessageReply* const reply_;
  JSCContext* const ctx_;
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
  trocar("@LIMITE_DO_NOME@", std::to_string(LIMITE_DO_NOME));
  trocar("@PARTE@", std::to_string(TAMANHO_DA_PARTE));
  // to_chars: to_string follows the locale, and a decimal comma would break the script.
  char escala[32];
  auto [fim_da_escala, erro_da_escala] = std::to_chars(escala, escala + sizeof escala, app_.config().escala_dos_relogios);
  trocar("@ESCALA@", erro_da_escala == std::errc() ? std::string(escala, fim_da_escala) : std::string("1"));
  trocar("@LIMITE@", std::to_string(limite_dos_argumentos(app_.config().maior_texto_de_argumento)));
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

// The script engine measures a text without converting it; the conversion
// of a text the bounds refuse is never made. The helpers are made in the
// message's own context, which WebKit keeps apart from every page.
JSCValue* JanelaGtk::medidor(JSCContext* ctx) {
  if (!medidor_ || jsc_value_get_context(medidor_.get()) != ctx) {
    constexpr const char* fonte =
        "({ t: function (s) { return s.length; }, p: function (s, n) { return s.slice(0, n); } })";
    medidor_ = Ref<JSCValue>::adotar(jsc_context_evaluate(ctx, fonte, -1));
  }
  return medidor_.get();
}

JanelaGtk::Membro JanelaGtk::ler_membro(JSCValue* objeto, const char* nome, std::size_t limite, bool cortar) {
  Membro m;
  Ref<JSCValue> v = Ref<JSCValue>::adotar(jsc_value_object_get_property(objeto, nome));
  if (!v || !jsc_value_is_string(v.get())) return m;
  JSCValue* helpers = medidor(jsc_value_get_context(v.get()));
  if (!helpers || !jsc_value_is_object(helpers)) return m;
  Ref<JSCValue> n = Ref<JSCValue>::adotar(
      jsc_value_object_invoke_method(helpers, "t", JSC_TYPE_VALUE, v.get(), G_TYPE_NONE));
  const double unidades = n && jsc_value_is_number(n.get()) ? jsc_value_to_double(n.get()) : 0;
  if (unidades > static_cast<double>(limite)) {
    m.longo = true;
    if (!cortar) return m;
    Ref<JSCValue> inicio = Ref<JSCValue>::adotar(jsc_value_object_invoke_method(
        helpers, "p", JSC_TYPE_VALUE, v.get(), G_TYPE_UINT, static_cast<guint>(limite), G_TYPE_NONE));
    if (!inicio || !jsc_value_is_string(inicio.get())) return m;
    m.texto = Texto(jsc_value_to_string(inicio.get()));
    return m;
  }
  m.texto = Texto(jsc_value_to_string(v.get()));
  if (!m.texto) m.texto = Texto(g_strdup(""));
  return m;
}

void JanelaGtk::ao_mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* reply,
                            gpointer dados) {
  static_cast<JanelaGtk*>(dados)->tratar_mensagem(valor, reply);
}

namespace {

// A call taken off the main thread: its arguments are still the page's text.
struct Recebida {
  Chamada chamada;
  std::shared_ptr<Texto> argumentos;  // null: none sent
  // The pieces sent before the last one, which `argumentos` then holds.
  std::shared_ptr<std::vector<Texto>> antes;
  std::size_t tamanho_antes = 0;
  bool longos = false;
  std::size_t limite = 0;
};

void operacao_de_evento(AplicacaoGtk& app, Chamada& c);

// On the window's queue: the arguments read, then the call handed on.
void despachar_recebida(AplicacaoGtk& app, Recebida& r) {
  Chamada& c = r.chamada;
  std::string_view texto = r.argumentos ? std::string_view(r.argumentos->get()) : std::string_view();
  std::string juntos;
  if (r.antes && !r.longos && r.tamanho_antes + texto.size() <= r.limite) {
    // Joined here, off the main thread.
    juntos.reserve(r.tamanho_antes + texto.size());
    for (const Texto& p : *r.antes) juntos.append(p.get());
    juntos.append(texto);
    texto = juntos;
  }
  const bool evento = c.nome.rfind("plugin:event|", 0) == 0;
  if (evento && !r.longos && texto.size() > LIMITE_DO_EVENTO_DA_PAGINA) {
    c.ilegiveis = argumentos_longos_demais(LIMITE_DO_EVENTO_DA_PAGINA);
  } else if (r.longos || texto.size() > r.limite) {
    c.ilegiveis = argumentos_longos_demais(r.limite);
  } else if (r.argumentos || r.antes) {
    auto lidos = ler_argumentos(texto);
    r.argumentos.reset();
    r.antes.reset();
    if (auto* v = std::get_if<Json>(&lidos)) c.args = std::move(*v);
    else c.ilegiveis = std::move(std::get<ArgumentosIlegiveis>(lidos));
  } else {
    c.args = Json::object();
  }
  if (evento) {
    operacao_de_evento(app, c);
    return;
  }
  bool tomada = app.ganchos().despachar && app.ganchos().despachar(c);
  if (!tomada) c.resposta->erro(Json("Command " + platform::prefixo_limitado(c.nome) + " not found"));
}

}  // namespace

void JanelaGtk::tratar_mensagem(JSCValue* valor, WebKitScriptMessageReply* reply) {
  // The bridge script sends an object whose members are texts; the arguments
  // are JSON text of their own. So the sender is known before anything it
  // wrote has to be understood. Every member is measured before it is read:
  // whoever sends it, no text larger than its bound is converted here.
  const bool objeto = jsc_value_is_object(valor) && !jsc_value_is_array(valor);
  Membro segredo = objeto ? ler_membro(valor, "s", segredo_.size()) : Membro{};
  if (!segredo.texto || segredo_ != segredo.texto.get()) {
    // Not our page's top frame: no answer beyond a refusal.
    webkit_script_message_reply_return_error_message(reply, "origem recusada");
    return;
  }
  if (!viva_) {
    viva_ = true;
    // A page given up on that came after all.
    tirar_falha();
  }
  Membro tipo_lido = ler_membro(valor, "k", 16);
  const std::string tipo = tipo_lido.texto ? tipo_lido.texto.get() : "";
  if (tipo == "parte") {
    receber_parte(valor, reply);
    return;
  }
  if (tipo == "pronto") {
    entregar_agora(eventos_.pagina_pronta());
    Ref<JSCValue> v = Ref<JSCValue>::adotar(jsc_value_new_null(jsc_value_get_context(valor)));
    webkit_script_message_reply_return_value(reply, v.get());
    return;
  }
  // A name longer than any command's is read only as far as an error quotes.
  Membro nome = ler_membro(valor, "c", LIMITE_DO_NOME, true);
  if (tipo != "invoke" || !nome.texto) {
    webkit_script_message_reply_return_error_message(reply, "mensagem inválida");
    return;
  }

  auto r = std::make_shared<Recebida>();
  Chamada& c = r->chamada;
  c.nome = nome.texto.get();
  r->limite = limite_dos_argumentos(app_.config().maior_texto_de_argumento);
  Membro id = ler_membro(valor, "p", TAMANHO_DO_ID_DE_PARTES);
  if (id.texto) {
    auto it = partes_.find(id.texto.get());
    if (it == partes_.end()) {
      webkit_script_message_reply_return_error_message(reply, "mensagem inválida");
      return;
    }
    c.ordem = it->second.ordem;
    r->antes = std::move(it->second.pedacos);
    r->tamanho_antes = it->second.tamanho;
    r->longos = it->second.longas;
    partes_.erase(it);
  } else {
    // Numbered as it arrives, before it leaves the main thread.
    c.ordem = proxima_chegada();
  }
  // The host's bound is on the UTF-8 bytes; the script engine gives the
  // length in UTF-16 units, never more than those bytes: a text over the
  // bound in units is refused unconverted, one over it in bytes once read.
  Membro argumentos = ler_membro(valor, "a", r->limite);
  r->longos = r->longos || argumentos.longo;
  // Handed over as it is: not copied on this thread.
  if (argumentos.texto) r->argumentos = std::make_shared<Texto>(std::move(argumentos.texto));
  c.rotulo = rotulo_;
  c.app = &app_;
  c.resposta = std::make_shared<RespostaGtk>(app_, numero_, reply, jsc_value_get_context(valor));

  auto decisao = acl::decidir(c.nome, rotulo_, true, app_.config().janelas_com_eventos);
  if (!decisao.admitida) {
    c.resposta->erro(Json(decisao.erro));
    return;
  }
  // Reading the arguments and the command's own work happen on the window's
  // queue: the calls of one page keep their order, and the main thread keeps
  // only the work on windows.
  AplicacaoGtk* app = &app_;
  fila_->executar([app, r] { despachar_recebida(*app, *r); });
}

void JanelaGtk::receber_parte(JSCValue* valor, WebKitScriptMessageReply* reply) {
  Membro id = ler_membro(valor, "i", TAMANHO_DO_ID_DE_PARTES);
  if (!id.texto || (partes_.size() >= PARTES_ABERTAS_NO_MAXIMO && !partes_.contains(id.texto.get()))) {
    webkit_script_message_reply_return_error_message(reply, "mensagem inválida");
    return;
  }
  auto [it, nova] = partes_.try_emplace(id.texto.get());
  Partes& p = it->second;
  if (nova) p.ordem = proxima_chegada();
  const std::size_t limite = limite_dos_argumentos(app_.config().maior_texto_de_argumento);
  if (!p.longas) {
    Membro a = ler_membro(valor, "a", TAMANHO_DA_PARTE);
    const std::size_t n = a.texto ? std::strlen(a.texto.get()) : 0;
    // Calls begun and never made hold no more than two of the largest.
    std::size_t abertos = 0;
    for (const auto& [_, outra] : partes_) abertos += outra.tamanho;
    if (a.longo || !a.texto || p.tamanho + n > limite || abertos + n > 2 * limite) {
      // Refused as a whole when the call itself comes; nothing more is kept,
      // and what was is let go off this thread.
      p.longas = true;
      p.tamanho = 0;
      auto soltos = std::exchange(p.pedacos, std::make_shared<std::vector<Texto>>());
      tarefas::bloqueante([soltos] {});
    } else {
      p.pedacos->push_back(std::move(a.texto));
      p.tamanho += n;
    }
  }
  Ref<JSCValue> v = Ref<JSCValue>::adotar(jsc_value_new_null(jsc_value_get_context(valor)));
  webkit_script_message_reply_return_value(reply, v.get());
}

namespace {

void operacao_de_evento(AplicacaoGtk& app, Chamada& c) {
  const std::string op = c.nome.substr(std::string_view("plugin:event|").size());
  if (c.ilegiveis) {
    c.resposta->erro(Json(texto_de_erro_de_argumento(op, c.ilegiveis->chave, c.ilegiveis->motivo)));
    return;
  }
  Json& a = *c.args;
  auto texto = [&](const char* k) -> std::optional<std::string> {
    if (a.is_object() && a.contains(k) && a[k].is_string()) return a[k].get<std::string>();
    return std::nullopt;
  };
  auto evento = texto("event");
  if (!evento || !nome_de_evento_valido(*evento)) {
    c.resposta->erro(Json(texto_de_erro_de_argumento(
        op, "event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")));
    return;
  }
  Json payload = a.is_object() && a.contains("payload") ? std::move(a["payload"]) : Json(nullptr);
  if (op == "listen") {
    c.resposta->ok(Json(app.proximo_ouvinte()));
  } else if (op == "unlisten") {
    c.resposta->ok(Json(nullptr));
  } else if (op == "emit") {
    auto e = app.emitir(*evento, payload);
    if (e) c.resposta->erro(Json(*e));
    else c.resposta->ok(Json(nullptr));
  } else if (op == "emit_to") {
    auto alvo = texto("target");
    if (!alvo) {
      c.resposta->erro(Json(texto_de_erro_de_argumento(op, "target", "command emit_to missing required key target")));
      return;
    }
    auto e = app.emitir_para(*alvo, *evento, payload);
    if (e) c.resposta->erro(Json(*e));
    else c.resposta->ok(Json(nullptr));
  } else {
    c.resposta->erro(Json("Command " + platform::prefixo_limitado(c.nome) + " not found"));
  }
}

}  // namespace

}  // namespace framework::gtk
