#pragma once
// Every text of this layer the user can see, in both languages.
#include "platform/idioma.hpp"

namespace comandos_das_prefs {

using platform::Frase;

inline constexpr Frase ASSOCIACOES_SO_NO_MACOS{"associações de documento só existem no macOS nesta fase",
                                              "document associations exist only on macOS for now"};

inline constexpr const Frase* FRASES[] = {&ASSOCIACOES_SO_NO_MACOS};

}  // namespace comandos_das_prefs
