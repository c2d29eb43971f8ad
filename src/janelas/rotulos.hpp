#pragma once
// The labels of the program's windows. The framework learns them from its
// configuration; every module of the program takes them from here.
#include <array>
#include <string_view>

#include "configuracao/configuracao.hpp"

namespace janelas::rotulos {

inline constexpr std::string_view PRINCIPAL = configuracao::JANELA_PRINCIPAL.rotulo;
inline constexpr std::string_view PREFERENCIAS = "prefs";
// Further document windows: the prefix and the lowest free number from 2.
inline constexpr std::string_view PREFIXO_DE_DOCUMENTO = "w";

// The windows whose pages may use the framework's event operations.
inline constexpr std::array<std::string_view, 3> COM_EVENTOS = {PRINCIPAL, PREFERENCIAS, "w*"};

}  // namespace janelas::rotulos
