#pragma once
// Handing things to the desktop: web addresses to the default browser.
#include <string>

#include "platform/resultado.hpp"

namespace platform {

// Gives an http(s) address to the system's default handler; the error text
// when it cannot be started. The address goes as one argument, never through
// a shell.
Feito abrir_no_navegador(const std::string& endereco);

}  // namespace platform
