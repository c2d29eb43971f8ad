/*
 * Holds the module's user-visible messages as compile-time pairs, Portuguese first and English
 * second. A message without a gap converts straight to a string, as the refusal in travar_gravacao
 * does; one with "{}" gets its values through com(), as the folder ceiling does, listed in the
 * order of the gaps. Both texts of a pair therefore need the same gaps in the same order. FRASES,
 * at the end, points to each message.
 */
#pragma once
// Every text of this module the user can see, in both languages (the
// questions of closing and of unlocking, and the save notes, choose theirs
// where they are built).
#include "platform/idioma.hpp"

namespace escrita {

using platform::Frase;

inline constexpr Frase PASTA_DE_RASCUNHOS_INDISPONIVEL{"pasta de rascunhos indisponível", "drafts folder unavailable"};
inline constexpr Frase ARQUIVO_MUDOU{"o arquivo mudou no disco durante a gravação",
                                     "the file changed on disk during the save"};
// Unlike GUARDAR_FALHOU, this one tells the user that a save was about to follow the copy; the gap
// takes the cause in both.
inline constexpr Frase GUARDAR_ANTES_FALHOU{"não foi possível guardar a versão do disco antes de gravar: {}",
                                            "could not keep the disk version before saving: {}"};
inline constexpr Frase GUARDAR_FALHOU{"não foi possível guardar a versão do disco: {}",
                                      "could not keep the disk version: {}"};
// The text promises that nothing was saved, so it fits only a refusal made before the user's file
// is touched.
inline constexpr Frase NO_LUGAR_SEM_COPIA{
    "não dá para gravar no lugar sem uma cópia da versão do disco: {}; nada foi gravado",
    "cannot save in place without a copy of the disk version: {}; nothing was saved"};
// Worded as a clause, with no capital or full stop, so that it can fill the gap of a message such
// as NO_LUGAR_SEM_COPIA.
inline constexpr Frase NUNCA_TEM_COPIA{"é um arquivo do tipo que nunca tem cópia (sensível)",
                                       "it is a kind of file that never gets a copy (sensitive)"};
inline constexpr Frase SEM_PASTA_DE_BACKUP{"a pasta de backup não está disponível", "the backup folder is not available"};
// The leading space and the brackets let it be appended directly to another message.
inline constexpr Frase BACKUP_EM{" (backup em {})", " (backup at {})"};
inline constexpr Frase CRIAR_PASTA_DE_BACKUP{"não foi possível criar a pasta de backup {}",
                                             "could not create the backup folder {}"};
inline constexpr Frase SEM_NOME_PARA_BACKUP{"sem nome livre para o backup", "no free name for the backup"};
inline constexpr Frase CRIAR_PASTA_DE_RASCUNHOS{"não foi possível criar a pasta de rascunhos {}",
                                                "could not create the drafts folder {}"};
// The first number is the count before the new file is added, so a refusal can show both numbers
// equal: with 200 files and a limit of 200, it reads "200 files in the folder (at most 200)".
inline constexpr Frase ARQUIVOS_NA_PASTA{"{} arquivos na pasta (máximo {})", "{} files in the folder (at most {})"};
// Here the first number already includes the new file, less the old size of a file being replaced,
// so it is above the maximum whenever this is shown.
inline constexpr Frase BYTES_NA_PASTA{"{} bytes na pasta (máximo {})", "{} bytes in the folder (at most {})"};
inline constexpr Frase CODIFICACAO_DESCONHECIDA{"codificação desconhecida: {}", "unknown encoding: {}"};
inline constexpr Frase CODIFICACAO_NAO_SUPORTADA{"gravar em {} não é suportado", "saving in {} is not supported"};
inline constexpr Frase GRAVACAO_ANTERIOR{"a gravação anterior deste arquivo ainda não terminou",
                                         "the previous save of this file has not finished yet"};
inline constexpr Frase SEM_NOME_DO_SISTEMA{"o sistema não deu o nome de {}", "the system did not give the name of {}"};
inline constexpr Frase CAMINHO_SEM_NOME{"caminho sem nome de arquivo", "path without a file name"};
inline constexpr Frase CAMINHO_SEM_PASTA{"caminho sem pasta", "path without a folder"};
// The header of the comparison tab: the file on disk, then the editor's text.
inline constexpr Frase CABECALHO_DO_DIFF{"--- disco\n+++ editor\n", "--- disk\n+++ editor\n"};

// The compiler does not notice a message left out of this list: add each new constant here by
// hand.
inline constexpr const Frase* FRASES[] = {
    &PASTA_DE_RASCUNHOS_INDISPONIVEL, &ARQUIVO_MUDOU,         &GUARDAR_ANTES_FALHOU,     &GUARDAR_FALHOU,
    &NO_LUGAR_SEM_COPIA,              &NUNCA_TEM_COPIA,       &SEM_PASTA_DE_BACKUP,      &BACKUP_EM,
    &CRIAR_PASTA_DE_BACKUP,           &SEM_NOME_PARA_BACKUP,  &CRIAR_PASTA_DE_RASCUNHOS, &ARQUIVOS_NA_PASTA,
    &BYTES_NA_PASTA,                  &CODIFICACAO_DESCONHECIDA, &CODIFICACAO_NAO_SUPORTADA, &GRAVACAO_ANTERIOR,
    &SEM_NOME_DO_SISTEMA,             &CAMINHO_SEM_NOME,      &CAMINHO_SEM_PASTA,        &CABECALHO_DO_DIFF};

}  // namespace escrita
