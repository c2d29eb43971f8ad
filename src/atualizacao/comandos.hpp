#pragma once
// The page's say over the updater: read the state, ask for a check, install
// the version found, restart into it, dismiss the notice.
#include <vector>

#include "despacho/comando.hpp"

namespace atualizacao {

const std::vector<despacho::Comando>& comandos();

}  // namespace atualizacao
