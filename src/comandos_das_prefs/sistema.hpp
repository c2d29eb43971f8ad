#pragma once
// What the host knows of the system-side preferences, in the one view the
// page reads at boot and after the editor changed.
#include <vector>

#include "despacho/comando.hpp"

namespace comandos_das_prefs {

const std::vector<despacho::Comando>& comandos_do_sistema();

}  // namespace comandos_das_prefs
