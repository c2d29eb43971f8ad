#pragma once
// What the host knows of the system-side preferences, in the one view the
// page reads at boot and after the editor changed.
#include <optional>
#include <string>
#include <vector>

#include "despacho/comando.hpp"
#include "framework/json.hpp"

namespace lib::preferencias_do_sistema {

// Whether the autostart entry holds the command line that starts this very
// executable at login (white space around it and letter case aside). No
// entry: false; an executable that cannot be found: true when an entry exists.
bool abre_no_login(const std::optional<std::string>& entrada, const std::optional<std::string>& executavel);

const std::vector<despacho::Comando>& comandos();

}  // namespace lib::preferencias_do_sistema
