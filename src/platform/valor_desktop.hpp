#pragma once
// The string escapes of a value in a desktop entry file (`\s`, `\n`, `\t`,
// `\r`, `\\`). Both the editor's discovery and the start-at-login entry read
// such files; one reading keeps them from disagreeing on a value.
#include <string>
#include <string_view>

namespace platform {

// An unknown escape and a lone backslash at the end are kept as written:
// Exec's own quoting, read after this, gives them their meaning.
std::string desescapar_valor_desktop(std::string_view v);

}  // namespace platform
