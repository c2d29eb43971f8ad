#pragma once
// Every text of this layer the user can see, in both languages. The system's
// own error texts come as the system gives them.
#include "platform/idioma.hpp"

namespace platform {

inline constexpr Frase NENHUM_APP{"Nenhum aplicativo do sistema abre este tipo de arquivo ({}).",
                                  "No app on the system opens this type of file ({})."};
inline constexpr Frase APP_NAO_ABRIU{"O aplicativo do sistema não abriu.", "The system's app did not open."};
inline constexpr Frase SEM_ENDERECO{"Caminho sem endereço.", "The path has no address."};
inline constexpr Frase NAVEGADOR_NAO_ABRIU{"não foi possível abrir o navegador", "the browser could not be opened"};
inline constexpr Frase ERRO_DESCONHECIDO{"erro desconhecido", "unknown error"};
inline constexpr Frase CAMINHO_SEM_PASTA{"caminho sem pasta", "path without a folder"};
inline constexpr Frase NAO_E_ARQUIVO_COMUM{"não é um arquivo comum: {}", "not a regular file at path {}"};

inline constexpr const Frase* FRASES[] = {&NENHUM_APP,         &APP_NAO_ABRIU,     &SEM_ENDERECO,
                                          &NAVEGADOR_NAO_ABRIU, &ERRO_DESCONHECIDO, &CAMINHO_SEM_PASTA,
                                          &NAO_E_ARQUIVO_COMUM};

}  // namespace platform
