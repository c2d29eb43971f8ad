/*
 * Holds each message and menu label as a constant pair, Portuguese first and English second, and
 * gathers the addresses of them all in one table at the end, so that code can use a phrase by name
 * or walk the whole set.
 */
#pragma once
// Every text of the framework a page can show, in both languages.
#include "platform/idioma.hpp"

namespace framework {

using platform::Frase;

inline constexpr Frase SAINDO{"o programa está saindo", "the program is quitting"};
// The {} marks where a value goes. It appears once in each language, so both versions take the
// same single argument.
inline constexpr Frase JANELA_JA_EXISTE{"já existe uma janela {}", "a window {} already exists"};
inline constexpr Frase EVENTO_INVALIDO{"nome de evento inválido: {}", "invalid event name: {}"};
inline constexpr Frase JANELA_NAO_ENCONTRADA{"janela não encontrada: {}", "window not found: {}"};
inline constexpr Frase SEM_RESPOSTA{"sem resposta", "no answer"};
inline constexpr Frase IMPRESSAO_EM_ANDAMENTO{
    "esta janela ainda está imprimindo; tente de novo quando a impressão anterior terminar",
    "this window is still printing; try again once the previous print has finished"};
inline constexpr Frase PASTA_TEMPORARIA{"não foi possível criar uma pasta temporária: {}",
                                        "could not create a temporary folder: {}"};
inline constexpr Frase SELETOR_JA_ABERTO{"Esta janela já mostra uma caixa de diálogo de arquivos: feche-a primeiro.",
                                         "This window already shows a file dialog: close it first."};

// The menu of a text field, with "_" before the key that picks an item.
inline constexpr Frase RECORTAR{"_Recortar", "Cu_t"};
inline constexpr Frase COPIAR{"_Copiar", "_Copy"};
// With the mark on the C this item would clash with Copiar; within each language the four marked
// letters differ.
inline constexpr Frase COLAR{"C_olar", "_Paste"};
inline constexpr Frase SELECIONAR_TUDO{"Selecionar _tudo", "Select _All"};

// Filled by hand: a phrase added above stays out of this table until its address is added here
// too.
inline constexpr const Frase* FRASES[] = {&SAINDO,       &JANELA_JA_EXISTE,       &EVENTO_INVALIDO,
                                          &JANELA_NAO_ENCONTRADA, &SEM_RESPOSTA, &IMPRESSAO_EM_ANDAMENTO,
                                          &PASTA_TEMPORARIA, &SELETOR_JA_ABERTO, &RECORTAR,
                                          &COPIAR,       &COLAR,                  &SELECIONAR_TUDO};

}  // namespace framework
