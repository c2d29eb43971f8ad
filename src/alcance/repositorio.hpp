#pragma once
// The repository a file belongs to: the nearest enclosing folder that holds
// an entry named ".git".
#include <optional>
#include <string>
#include <string_view>

#include "alcance/raizes.hpp"

namespace alcance {

// How many folders are looked at, the file's own and its nearest ancestors.
inline constexpr int PASTAS_OLHADAS = 64;

// On the normalised path; a ".git" folder, file or link all count. Nothing
// when there is none within reach. Never fails.
std::optional<std::string> raiz_do_repositorio(std::string_view caminho, RaizesPermitidas& r);

}  // namespace alcance
