#pragma once
// The arguments that start an editor on one file with the cursor on a line,
// in the command-line syntax of its family.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/registros.hpp"

namespace editor {

// Each element is one argument of the new process, so spaces in the paths
// need no quoting. Line 0 counts as 1; a column, where the family takes one,
// is always 1. Only vs_code uses `raiz`. Nothing for a family that appends
// ":line" to the path
// (vs_code, zed, sublime) when the file's own name holds a ":", since the
// editor would read the line from the wrong place.
std::optional<std::vector<std::string>> argumentos_na_linha(FamiliaEditor familia, const std::string& caminho,
                                                            std::uint32_t linha,
                                                            const std::optional<std::string>& raiz);

}  // namespace editor
