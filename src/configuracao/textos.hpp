#pragma once
// Every text of this module the user can see, in both languages (the About
// box chooses its own where it is built).
#include "platform/idioma.hpp"

namespace configuracao {

using platform::Frase;

inline constexpr Frase SEM_PASTA_DE_DADOS{"não foi possível encontrar nem criar a pasta de dados",
                                          "the data folder could not be found or created"};

inline constexpr const Frase* FRASES[] = {&SEM_PASTA_DE_DADOS};

}  // namespace configuracao
