#pragma once
// Every text of this module the user can see, in both languages.
#include "platform/idioma.hpp"

namespace impressao {

using platform::Frase;

inline constexpr Frase TITULO{"Impressão", "Printing"};
inline constexpr Frase FALHOU{"Não foi possível imprimir: {}", "Could not print: {}"};

inline constexpr const Frase* FRASES[] = {&TITULO, &FALHOU};

}  // namespace impressao
