#pragma once
// Every text of this module the user can see, in both languages.
#include "platform/idioma.hpp"

namespace despacho {

using platform::Frase;

inline constexpr Frase LEITURA_INTERROMPIDA{"A leitura não chegou ao fim.", "The read did not finish."};
inline constexpr Frase FALHA_INTERNA{"Falha interna em {}: {}", "Internal failure in {}: {}"};
inline constexpr Frase EXCECAO_DESCONHECIDA{"exceção desconhecida", "unknown exception"};

inline constexpr const Frase* FRASES[] = {&LEITURA_INTERROMPIDA, &FALHA_INTERNA, &EXCECAO_DESCONHECIDA};

}  // namespace despacho
