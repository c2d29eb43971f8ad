#include "platform/desktop.hpp"

#include <gio/gio.h>

namespace platform {

std::optional<std::string> abrir_no_navegador(const std::string& endereco) {
  GError* erro = nullptr;
  if (g_app_info_launch_default_for_uri(endereco.c_str(), nullptr, &erro)) return std::nullopt;
  std::string texto = erro ? erro->message : "não foi possível abrir o navegador";
  if (erro) g_error_free(erro);
  return texto;
}

}  // namespace platform
