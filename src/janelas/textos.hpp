#pragma once
// Every text of this module the user can see, in both languages.
#include "platform/idioma.hpp"

namespace janelas {

using platform::Frase;

inline constexpr Frase JANELA_NAO_EXISTE{"A janela {} não existe mais.", "The window {} no longer exists."};

inline constexpr Frase TITULO_DAS_PREFERENCIAS{"Configurações", "Settings"};

inline constexpr const Frase* FRASES[] = {&JANELA_NAO_EXISTE, &TITULO_DAS_PREFERENCIAS};

}  // namespace janelas
