/*
 * Holds the editor feature's messages as compile-time pairs, Portuguese first and English second.
 * A `{}` marks where a value goes, and both halves of a pair carry the same number of them, so one
 * set of arguments fills either language. The array at the end points at each phrase, which lets
 * code walk the whole set.
 */
#pragma once
// Every text of the editor feature the user can see, in both languages.
#include "platform/idioma.hpp"

namespace editor {

using platform::Frase;

inline constexpr Frase ESCOLHA_O_PROGRAMA{
    "Escolha o programa do editor (um executável ou um arquivo .desktop).",
    "Choose the editor's program (an executable or a .desktop file)."};
inline constexpr Frase PASTA_GRAVAVEL{
    "O Kelvaro não lança editor de uma pasta onde qualquer programa grava (Temp, Downloads, Público). "
    "Instale o editor e escolha o executável instalado.",
    "Kelvaro does not start an editor from a folder any program can write to (Temp, Downloads, Public). "
    "Install the editor and choose the installed program."};
// The dot belongs to the text, so the value is the extension without it: "bat" gives "Kelvaro does
// not start .bat files".
inline constexpr Frase EXTENSAO_RECUSADA{"O Kelvaro não lança arquivos .{} — escolha o executável do editor.",
                                         "Kelvaro does not start .{} files — choose the editor's program."};
// Both halves start in lower case and end without a full stop, so they can follow a colon in a
// longer message.
inline constexpr Frase SO_NO_MACOS{"o lançamento pelo NSWorkspace só existe no macOS",
                                   "launching through NSWorkspace exists only on macOS"};
inline constexpr Frase TITULO_DO_SELETOR{"Escolher o editor de texto", "Choose the text editor"};
inline constexpr Frase EDITOR_DESCONHECIDO{"Editor desconhecido: {}", "Unknown editor: {}"};
// The value follows an article in Portuguese but opens the English sentence.
inline constexpr Frase PROGRAMA_DE_TERMINAL{
    "O {} roda dentro de um terminal, e o Kelvaro o lançaria sem nenhuma janela. "
    "Escolha um editor que abra a própria janela.",
    "{} runs inside a terminal, and Kelvaro would start it with no window at all. "
    "Choose an editor that opens a window of its own."};
inline constexpr Frase SEM_PASTA_DE_RECURSOS{"A pasta de recursos do programa não foi encontrada.",
                                             "The program's resource folder was not found."};
inline constexpr Frase ESCOLHA_NAO_E_CAMINHO{"O item escolhido não é um arquivo local.",
                                             "The chosen item is not a local file."};

// A phrase added above must be added here too, or a walk over this array misses it.
inline constexpr const Frase* FRASES[] = {&ESCOLHA_O_PROGRAMA,  &PASTA_GRAVAVEL,        &EXTENSAO_RECUSADA,
                                          &SO_NO_MACOS,         &TITULO_DO_SELETOR,     &EDITOR_DESCONHECIDO,
                                          &SEM_PASTA_DE_RECURSOS, &ESCOLHA_NAO_E_CAMINHO,
                                          &PROGRAMA_DE_TERMINAL};

}  // namespace editor
