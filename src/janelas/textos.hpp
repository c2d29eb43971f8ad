#pragma once
// Every text of this module the user can see, in both languages.
#include "platform/idioma.hpp"

namespace janelas {

using platform::Frase;

inline constexpr Frase JANELA_NAO_EXISTE{"A janela {} não existe mais.", "The window {} no longer exists."};

inline constexpr Frase TITULO_DAS_PREFERENCIAS{"Configurações", "Settings"};

// Where a page that never loaded would be; the log line beside it says more.
inline constexpr Frase PAGINA_NAO_CARREGOU{
    "A página desta janela não carregou, nem numa segunda tentativa. Feche a janela e tente de novo; o log do "
    "programa tem os detalhes.",
    "This window's page did not load, not even on a second try. Close the window and try again; the program's "
    "log has the details."};

inline constexpr const Frase* FRASES[] = {&JANELA_NAO_EXISTE, &TITULO_DAS_PREFERENCIAS, &PAGINA_NAO_CARREGOU};

}  // namespace janelas
