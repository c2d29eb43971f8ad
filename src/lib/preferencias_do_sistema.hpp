#pragma once
// What the host knows of the system-side preferences, in the one view the
// page reads at boot and after the editor changed.
#include <vector>

#include "despacho/comando.hpp"

namespace lib::preferencias_do_sistema {

const std::vector<despacho::Comando>& comandos();

}  // namespace lib::preferencias_do_sistema
