// The page's own scheme: the embedded files and the large answers.
#include "framework/gtk/interno.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "framework/memoria.hpp"

namespace framework::gtk {

namespace {

// From this size on (packed: the text it came from was about three times
// as large, and was copied on its way here), the memory an answer held goes
// back to the system once the page has read it: the largest answers are
// files of tens of megabytes, read again and again while a log grows.
constexpr std::size_t GRANDE_PARA_DEVOLVER = 256u << 10;

void soltar_corpo(gpointer p) {
  auto* corpo = static_cast<std::string*>(p);
  const bool grande = corpo->size() >= GRANDE_PARA_DEVOLVER;
  delete corpo;
  if (grande) framework::devolver_memoria();
}

void recusar(WebKitURISchemeRequest* req, const std::string& motivo) {
  std::unique_ptr<GError, decltype(&g_error_free)> e(
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, motivo.c_str()), g_error_free);
  webkit_uri_scheme_request_finish_error(req, e.get());
}

}  // namespace

void AplicacaoGtk::servir_esquema(WebKitURISchemeRequest* req, gpointer dados) {
  auto* app = static_cast<AplicacaoGtk*>(dados);
  const std::string caminho = caminho_do_pedido(webkit_uri_scheme_request_get_uri(req), app->origem());

  auto responder = [req, app](std::string corpo, const std::string& tipo, const std::string* politica,
                              bool guardavel) {
    auto* guardado = new std::string(std::move(corpo));
    Bytes bytes(g_bytes_new_with_free_func(guardado->data(), guardado->size(), soltar_corpo, guardado));
    Ref<GInputStream> fluxo = Ref<GInputStream>::adotar(g_memory_input_stream_new_from_bytes(bytes.get()));
    gint64 tam = static_cast<gint64>(g_bytes_get_size(bytes.get()));
    Ref<WebKitURISchemeResponse> resp =
        Ref<WebKitURISchemeResponse>::adotar(webkit_uri_scheme_response_new(fluxo.get(), tam));
    webkit_uri_scheme_response_set_status(resp.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(resp.get(), tipo.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Once headers are set WebKit takes the type from them alone.
    soup_message_headers_append(h, "Content-Type", tipo.c_str());
    soup_message_headers_append(h, "Access-Control-Allow-Origin", app->origem().c_str());
    if (politica) soup_message_headers_append(h, "Content-Security-Policy", politica->c_str());
    // An answer is read once; kept in the memory cache, a 25 MiB file's text
    // would stay in the web process for nothing.
    if (!guardavel) soup_message_headers_append(h, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(resp.get(), h);
    webkit_uri_scheme_request_finish_with_response(req, resp.get());
  };

  if (std::string_view(caminho).substr(0, PREFIXO_RESPOSTA.size()) == PREFIXO_RESPOSTA) {
    // Only the view that made the call can collect its answer.
    JanelaGtk* j = app->por_view(webkit_uri_scheme_request_get_web_view(req));
    std::optional<JanelaGtk::RespostaGuardada> guardada;
    if (j) guardada = j->tirar_resposta(caminho.substr(PREFIXO_RESPOSTA.size()));
    if (!guardada) {
      recusar(req, "resposta não encontrada");
      return;
    }
    responder(std::move(guardada->corpo), guardada->compacta ? "application/octet-stream" : "application/json",
              nullptr, false);
    return;
  }

  auto servido = servir(*app->config_.paginas, caminho);
  if (!servido) {
    recusar(req, "asset not found: " + caminho);
    return;
  }
  const bool html = servido->chave.size() >= 5 && servido->chave.compare(servido->chave.size() - 5, 5, ".html") == 0;
  if (html && app->presas_ < app->config_.paginas_presas) {
    ++app->presas_;
    app->presos_.push_back(Ref<WebKitURISchemeRequest>::compartilhar(req));
    if (JanelaGtk* j = app->por_view(webkit_uri_scheme_request_get_web_view(req))) j->documento_retido();
    return;
  }
  responder(std::move(servido->corpo), servido->tipo, html ? &app->config_.politica : nullptr, true);
}

}  // namespace framework::gtk
