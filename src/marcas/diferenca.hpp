#pragma once
// A unified diff of two byte texts, line by line, as a patch tool applies
// it: Myers' shortest edit script, hunks with 3 lines of context.
#include <string>
#include <string_view>
#include <vector>

namespace marcas {

// Lines end after LF and keep it (a CR before it belongs to the line).
std::vector<std::string_view> linhas_com_fim(std::string_view texto);

// The hunks ("@@ -a,b +c,d @@" and their lines); empty when nothing changed.
std::string hunks(const std::vector<std::string_view>& antes, const std::vector<std::string_view>& depois);

}  // namespace marcas
