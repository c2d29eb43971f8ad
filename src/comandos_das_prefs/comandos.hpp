#pragma once
// The page's commands over the host preferences: one switch each, start at
// login, and the file-type association stubs.
#include <vector>

#include "despacho/comando.hpp"

namespace comandos_das_prefs {

const std::vector<despacho::Comando>& comandos();

}  // namespace comandos_das_prefs
