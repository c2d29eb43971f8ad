/*
 * Pairs each message with its Portuguese and English wording, where {} marks the spot for a value
 * supplied when the message is shown. The constants are inline, so each has one address across the
 * program, and FRASES collects those addresses so that code can walk the set without naming each
 * text.
 */
#pragma once
// Every text of this module the user can see, in both languages.
#include "platform/idioma.hpp"

namespace alcance {

using platform::Frase;

inline constexpr Frase SUMIU{"{} não está mais lá: foi movido, renomeado ou apagado.",
                             "{} is no longer there: it was moved, renamed or deleted."};
inline constexpr Frase SEM_PERMISSAO{"Sem permissão para ler {}.", "No permission to read {}."};
inline constexpr Frase VIROU_PASTA{"{} virou uma pasta — não há arquivo para mostrar.",
                                   "{} became a folder — there is no file to show."};
inline constexpr Frase CONEXAO_PERDIDA{"A conexão com o local de {} se perdeu.",
                                       "The connection to the place of {} was lost."};
inline constexpr Frase NAO_DEU_PARA_LER{"Não deu para ler {}.", "Could not read {}."};
// The placeholder takes the file's size. The limit is literal text in both languages, so a
// different limit in the code that enforces it has to be copied here by hand.
inline constexpr Frase GRANDE_DEMAIS{"Arquivo grande demais ({} MB). Limite: 25 MB.",
                                     "File too large ({} MB). Limit: 25 MB."};
inline constexpr Frase NAO_APONTA_PARA_ARQUIVO{"O caminho não aponta para um arquivo.",
                                               "The path does not point to a file."};
inline constexpr Frase FORA_DAS_RAIZES{
    "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.",
    "Outside what you opened: Kelvaro only reads files and folders you pointed it to yourself."};
inline constexpr Frase REDE_NAO_ABERTA{"Caminho de rede que você não abriu: o Kelvaro não o segue.",
                                       "A network path you did not open: Kelvaro does not follow it."};
inline constexpr Frase CAMINHO_NAO_UTF8{"um caminho não é texto UTF-8", "a path is not UTF-8 text"};

// A new Frase does not enter this table by itself. Until its address is added here, whatever goes
// through the table passes it over.
inline constexpr const Frase* FRASES[] = {&SUMIU,           &SEM_PERMISSAO,           &VIROU_PASTA,
                                          &CONEXAO_PERDIDA, &NAO_DEU_PARA_LER,        &GRANDE_DEMAIS,
                                          &NAO_APONTA_PARA_ARQUIVO, &FORA_DAS_RAIZES, &REDE_NAO_ABERTA,
                                          &CAMINHO_NAO_UTF8};

}  // namespace alcance
