/*
 * Holds the sentences as pairs of constants, Portuguese first and English second, and gathers
 * their addresses in one table, FRASES. Each constant is inline, so every source file that
 * includes this header shares the same object and the pointers in the table mean the same thing
 * everywhere. A sentence that needs a value carries "{}" at the place where it belongs.
 */
#pragma once
// Every text of this module the user can see, in both languages (the
// question before all marks are erased and the export dialog's title choose
// theirs where they are built).
#include "platform/idioma.hpp"

namespace marcas {

using platform::Frase;

inline constexpr Frase PASTA_INDISPONIVEL{"pasta de configuração indisponível", "configuration folder unavailable"};
inline constexpr Frase NAO_GUARDADO_DE_LADO{"um arquivo ilegível das marcações não pôde ser guardado de lado",
                                            "an unreadable marks file could not be set aside"};
inline constexpr Frase DESTINO_E_LINK{"o destino é um link simbólico", "the destination is a symbolic link"};
inline constexpr Frase DESTINO_NAO_COMUM{"o destino não é um arquivo comum", "the destination is not a regular file"};
inline constexpr Frase DESTINO_E_O_PROPRIO{"o destino é o próprio arquivo marcado",
                                           "the destination is the marked file itself"};
inline constexpr Frase CAMINHO_SEM_NOME{"caminho sem nome de arquivo", "path without a file name"};
inline constexpr Frase CAMINHO_SEM_PASTA{"caminho sem pasta", "path without a folder"};
inline constexpr Frase CAMINHO_NAO_UTF8{"o caminho tem bytes que não são UTF-8; marcações não se guardam para ele",
                                        "the path has bytes that are not UTF-8; marks are not kept for it"};
// The "{}" stands once in each language; a translation that drops it would lose the name of the
// encoding.
inline constexpr Frase CODIFICACAO_DESCONHECIDA{"codificação desconhecida: {}", "unknown encoding: {}"};
inline constexpr Frase PATCH_SEM_CODIFICACAO{"um .patch não leva arquivo em {}", "a .patch cannot carry a file in {}"};
inline constexpr Frase PATCH_SEM_CR{"terminador CR sozinho não cabe num .patch",
                                    "a lone CR line ending does not fit in a .patch"};
// Here the "{}" falls in the middle of the sentence, so the value cannot simply be appended to the
// text.
inline constexpr Frase SUGESTAO_SEM_MAPA{"a sugestão tem caracteres que {} não representa",
                                         "the suggestion has characters that {} cannot represent"};

// Holds pointers, not copies. Nothing ties a new constant to this table: it has to be added here
// by hand, or code that walks the table will not meet it.
inline constexpr const Frase* FRASES[] = {&PASTA_INDISPONIVEL, &NAO_GUARDADO_DE_LADO,    &DESTINO_E_LINK,
                                          &DESTINO_NAO_COMUM,  &DESTINO_E_O_PROPRIO,     &CAMINHO_SEM_NOME,
                                          &CAMINHO_SEM_PASTA,  &CAMINHO_NAO_UTF8,        &CODIFICACAO_DESCONHECIDA,
                                          &PATCH_SEM_CODIFICACAO, &PATCH_SEM_CR,         &SUGESTAO_SEM_MAPA};

}  // namespace marcas
