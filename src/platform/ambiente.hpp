#pragma once
// Variables the program sets for its own windows (how GTK and WebKit draw)
// stay its own: programs it launches for the user get the environment the
// user gave it.
#include <gio/gio.h>

#include <string>
#include <vector>

namespace platform {

// Sets the variable only where the environment has none; a value the user
// set stays, and is passed on.
void definir_para_si(const char* nome, const char* valor);

// The names set above, for a program started without a launch context.
std::vector<std::string> variaveis_proprias();

// A launch context without the variables set above; the caller owns it.
GAppLaunchContext* contexto_de_lancamento();

}  // namespace platform
