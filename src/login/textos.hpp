/*
 * Keeps the messages for start at login, each in Portuguese and English with one {} to fill in.
 */
#pragma once
// Every text of this module the user can see, in both languages.
#include "platform/idioma.hpp"

namespace login {

using platform::Frase;

inline constexpr Frase SEM_EXECUTAVEL{"Não deu para achar o executável: {}", "Could not find the executable: {}"};
// Takes the system's reason, or the writer's own text when the write fails. A program path that is
// not UTF-8 is reported here too, as EILSEQ.
inline constexpr Frase RECUSOU_LIGAR{"O sistema recusou o registro de abertura no login: {}",
                                     "The system refused to register start at login: {}"};
inline constexpr Frase RECUSOU_DESLIGAR{"O sistema recusou tirar a abertura no login: {}",
                                        "The system refused to remove start at login: {}"};
// The {} takes the entry's path.
inline constexpr Frase NAO_E_NOSSA{"{} não foi criado por este programa e ficou como estava.",
                                   "{} was not made by this program and was left as it was."};

inline constexpr const Frase* FRASES[] = {&SEM_EXECUTAVEL, &RECUSOU_LIGAR, &RECUSOU_DESLIGAR, &NAO_E_NOSSA};

}  // namespace login
