/*
 * Holds this layer's user-visible phrases as compile-time constants and gathers their addresses in
 * one array, so that code can walk through them without naming each.
 */
#pragma once
// Every text of this layer the user can see, in both languages.
#include "platform/idioma.hpp"

namespace lib {

using platform::Frase;

// The two texts are told apart by position alone, here and in the constants below: Portuguese
// first, then English.
inline constexpr Frase SO_HTTP{"Só http e https são abertos no navegador.",
                               "Only http and https are opened in the browser."};
inline constexpr Frase LINK_COMPRIDO{"Link comprido demais para abrir no navegador.",
                                     "Link too long to open in the browser."};
inline constexpr Frase LINKS_DEMAIS{"Muitos links abertos de uma vez. Espere alguns segundos.",
                                    "Too many links opened at once. Wait a few seconds."};
inline constexpr Frase SO_NO_MACOS{"dicionário só existe no macOS", "the dictionary exists only on macOS"};

// In place of a page that ended twice within a minute.
inline constexpr Frase PAGINA_PAROU_DE_NOVO{
    "A página desta janela parou duas vezes em pouco tempo e não foi carregada de novo. Feche a janela; os "
    "rascunhos das alterações não salvas serão oferecidos quando os arquivos forem abertos outra vez.",
    "This window's page stopped twice in a short time and was not loaded again. Close the window; drafts of "
    "unsaved changes will be offered when the files are opened again."};

// A phrase added above has to be added here as well, or a loop over this array passes it by.
inline constexpr const Frase* FRASES[] = {&SO_HTTP, &LINK_COMPRIDO, &LINKS_DEMAIS, &SO_NO_MACOS,
                                          &PAGINA_PAROU_DE_NOVO};

}  // namespace lib
