#pragma once
// The host's dispatcher: one table of every page command, built on first use
// from the list the start-up assembles.
#include "despacho/despachante.hpp"
#include "framework/app.hpp"

namespace lib {

const despacho::Despachante& despachante();

// The bridge's hook; see despacho::Despachante::despachar.
bool despachar_comando(framework::Chamada& chamada);

}  // namespace lib
