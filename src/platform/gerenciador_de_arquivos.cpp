#include "platform/gerenciador_de_arquivos.hpp"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "platform/textos.hpp"
#include "platform/glib.hpp"
#include "platform/log.hpp"

namespace platform {

namespace {

// Nothing waits on the call, so this only bounds how long a request stays
// pending; a file manager started by the bus for the call needs a while.
constexpr int ESPERA_DO_GERENCIADOR_MS = 25000;

struct Pedido {
  std::string uri;
  std::function<void(const std::string&)> sem_gerenciador;
};

std::string texto_do_erro(const glib::Erro& e) { return e.texto(std::string_view(ERRO_DESCONHECIDO).data()); }

// The call reached someone who did not answer: it may still be acted on.
bool sem_resposta(const GError* e) {
  return g_error_matches(e, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) || g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
         g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
         g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
         g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT);
}

void ao_responder(GObject* fonte, GAsyncResult* resultado, gpointer dados) {
  std::unique_ptr<Pedido> pedido(static_cast<Pedido*>(dados));
  glib::Erro erro;
  glib::Variante resposta(g_dbus_connection_call_finish(G_DBUS_CONNECTION(fonte), resultado, &erro));
  if (resposta) return;
  if (sem_resposta(erro.get())) {
    log_linha("[desktop] o gerenciador de arquivos não respondeu: " + escapar_controles(texto_do_erro(erro)));
    return;
  }
  pedido->sem_gerenciador(texto_do_erro(erro));
}

void ao_obter_barramento(GObject*, GAsyncResult* resultado, gpointer dados) {
  std::unique_ptr<Pedido> pedido(static_cast<Pedido*>(dados));
  glib::Erro erro;
  auto barramento = glib::Ref<GDBusConnection>::adotar(g_bus_get_finish(resultado, &erro));
  if (!barramento) {
    pedido->sem_gerenciador(texto_do_erro(erro));
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", pedido->uri.c_str());
  // The call keeps its own reference to the connection until it completes.
  g_dbus_connection_call(barramento.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, ESPERA_DO_GERENCIADOR_MS, nullptr, ao_responder, pedido.release());
}

}  // namespace

void pedir_ao_gerenciador(const std::string& uri, std::function<void(const std::string& motivo)> sem_gerenciador) {
  // Even the connection is made off this thread: the first one to a bus that
  // is slow to accept would otherwise hold the window.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, ao_obter_barramento, new Pedido{uri, std::move(sem_gerenciador)});
}

}  // namespace platform
