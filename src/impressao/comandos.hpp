#pragma once
// The print command.
#include <string_view>
#include <vector>

#include "despacho/comando.hpp"

namespace impressao {

// Under --automation, a print call writes a PDF to the path this variable
// names instead of opening the print dialog.
inline constexpr std::string_view VARIAVEL_DO_PDF = "KELVARO_PRINT_TO";

const std::vector<despacho::Comando>& comandos();

}  // namespace impressao
