/*
 * Opens an address with the default handler GIO finds for it, and turns a failure into GLib's
 * message or a fixed text.
 */
#include "platform/desktop.hpp"

#include <gio/gio.h>

#include "platform/textos.hpp"
#include "platform/ambiente.hpp"
#include "platform/glib.hpp"

namespace platform {

Feito abrir_no_navegador(const std::string& endereco) {
  glib::Erro erro;
  auto ctx = glib::Ref<GAppLaunchContext>::adotar(contexto_de_lancamento());
  if (g_app_info_launch_default_for_uri(endereco.c_str(), ctx.get(), &erro)) return {};
  return falha(erro.texto(std::string_view(NAVEGADOR_NAO_ABRIU).data()));
}

}  // namespace platform
