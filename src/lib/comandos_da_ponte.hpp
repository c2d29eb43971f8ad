#pragma once
// The commands whose bodies belong to the bridge itself: the page's log, the
// version, links to the browser, showing a window.
#include <vector>

#include "despacho/comando.hpp"

namespace lib::comandos_da_ponte {

const std::vector<despacho::Comando>& comandos();

}  // namespace lib::comandos_da_ponte
