#pragma once
// The page's commands of the editor feature: the detected list, choosing a
// program, storing the choice, opening a file at a line and the editor test.
#include <optional>
#include <string>
#include <vector>

#include "despacho/comando.hpp"
#include "despacho/erros.hpp"
#include "editor/registros.hpp"

namespace comandos_do_editor {

// The editor error as the page receives it: {tipo, ...its fields}.
despacho::ErroMarcado marcado(const editor::ErroEditor& e);

// The folder beside the program that holds "recursos": the program's own
// folder when it has one (a build tree), else ../lib/kelvaro (installed).
std::optional<std::string> pasta_de_recursos();

const std::vector<despacho::Comando>& comandos();

}  // namespace comandos_do_editor
