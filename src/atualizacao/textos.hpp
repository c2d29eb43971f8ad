/*
 * Holds the updater's user-visible messages as compile-time constants, each pairing the Portuguese
 * text first with the English one second. A {} marks the place of a value known only at run time,
 * so both halves of a phrase carry the same number of {} with the same meaning in the same order.
 * FRASES at the end gathers the phrases' addresses, so code can walk the whole set without naming
 * each one.
 */
#pragma once
// Every text of the updater the user can see (refusals, and the failure
// detail the updates section shows as a tooltip), in both languages.
#include "platform/idioma.hpp"

namespace atualizacao {

using platform::Frase;

// Signature
inline constexpr Frase SEM_CRIPTOGRAFIA{"a biblioteca de criptografia não iniciou",
                                        "the cryptography library did not start"};
inline constexpr Frase CHAVE_MALFORMADA{"a chave pública do atualizador é inválida",
                                        "the updater's public key is invalid"};
inline constexpr Frase ASSINATURA_MALFORMADA{"a assinatura do pacote está malformada",
                                             "the package signature is malformed"};
inline constexpr Frase ALGORITMO_DESCONHECIDO{"a assinatura usa um algoritmo desconhecido",
                                              "the signature uses an unknown algorithm"};
// Kept apart from the next phrase: this one points to another signer, that one to a package and a
// signature that do not belong together.
inline constexpr Frase OUTRA_CHAVE{"o pacote foi assinado com outra chave", "the package was signed with another key"};
inline constexpr Frase ASSINATURA_NAO_CONFERE{"a assinatura não confere com o pacote",
                                              "the signature does not match the package"};
inline constexpr Frase COMENTARIO_NAO_CONFERE{"o comentário confiável da assinatura foi alterado",
                                              "the signature's trusted comment was altered"};
// {} takes the version the signature was expected to cover, not the one it does cover.
inline constexpr Frase OUTRA_VERSAO{"a assinatura não é da versão {}", "the signature is not for version {}"};

// Network and feed
inline constexpr Frase SO_HTTPS{"o atualizador só usa endereços https: {}", "the updater only uses https addresses: {}"};
// The status closes both halves: a 404 reads "update check failed with status: 404". The download
// has its own phrase below, so the text tells which request failed.
inline constexpr Frase FEED_COM_STATUS{"a consulta de atualizações falhou com o status: {}",
                                       "update check failed with status: {}"};
inline constexpr Frase DOWNLOAD_COM_STATUS{"o download falhou com o status: {}", "Download request failed with status: {}"};
// {} is the limit, not the size received.
inline constexpr Frase GRANDE_DEMAIS{"a resposta passa de {} bytes", "the answer is larger than {} bytes"};
inline constexpr Frase TEMPO_ESGOTADO{"o servidor não respondeu a tempo", "the server did not answer in time"};
// The phrase above takes no value; this one concerns the whole transfer and already contains the
// unit, so its value must be a bare number of seconds.
inline constexpr Frase PRAZO_ESGOTADO{"o download não terminou em {} s", "the download did not finish within {} s"};
inline constexpr Frase FALHA_DE_REDE{"falha de rede: {}", "network failure: {}"};
inline constexpr Frase FEED_ILEGIVEL{"a descrição da versão não pôde ser lida", "the release description could not be read"};
inline constexpr Frase SEM_PACOTE{"a descrição da versão não tem pacote para esta plataforma",
                                  "the release description has no package for this platform"};
// Takes the field's name first and the limit in bytes second. Swapping the two in one language
// only would put the number inside the quotes there.
inline constexpr Frase TEXTO_LONGO_DEMAIS{"o campo \"{}\" da descrição da versão passa de {} bytes",
                                          "the release description's \"{}\" field is longer than {} bytes"};
inline constexpr Frase VERSAO_INVALIDA{"a versão anunciada não é válida: {}", "the announced version is not valid: {}"};
inline constexpr Frase SEM_REDE_NA_AUTOMACAO{"o atualizador não usa a rede sob automação",
                                             "the updater does not use the network under automation"};

// Installation
inline constexpr Frase PACOTE_NAO_GRAVADO{"não foi possível gravar o pacote: {}", "could not write the package: {}"};
inline constexpr Frase INSTALADOR_NAO_INICIOU{"o instalador não iniciou: {}", "the installer did not start: {}"};
// The version comes first and the missing packages second. The packages share a single {}, so they
// have to arrive as one joined text.
inline constexpr Frase DEPENDENCIAS_EM_FALTA{
    "a versão {} precisa de pacotes que este sistema não tem: {}. Instale-os e atualize de novo.",
    "version {} needs packages this system does not have: {}. Install them and update again."};
inline constexpr Frase PACOTE_ILEGIVEL{"o dpkg-deb não leu o pacote: {}", "dpkg-deb could not read the package: {}"};
inline constexpr Frase DEPENDENCIAS_ILEGIVEIS{"as dependências do pacote não puderam ser lidas",
                                              "the package's dependencies could not be read"};
inline constexpr Frase INSTALADOS_ILEGIVEIS{"o dpkg não listou os pacotes instalados: {}",
                                            "dpkg could not list the installed packages: {}"};
// It has no subject of its own, so it reads as the detail after another phrase's colon: "dpkg-deb
// could not read the package: it ended with code 2".
inline constexpr Frase SAIU_COM_CODIGO{"terminou com o código {}", "it ended with code {}"};

// Commands
inline constexpr Frase PELO_SITE{"Instale a versão nova pelo site: {}", "Install the new version from the website: {}"};
// From here on the phrases are complete sentences without any {}.
inline constexpr Frase INDISPONIVEL{"Atualizador indisponível.", "Updater unavailable."};
inline constexpr Frase EM_ANDAMENTO{"Já há uma verificação ou instalação em andamento.",
                                    "A check or installation is already under way."};
inline constexpr Frase NADA_ENCONTRADO{"Nenhuma versão nova encontrada. Verifique de novo.",
                                       "No new version found. Check again."};
inline constexpr Frase NADA_PARA_APLICAR{"Nenhuma atualização instalada para aplicar.", "No installed update to apply."};
inline constexpr Frase SALVE_ANTES{"Salve ou descarte as alterações antes de reiniciar.",
                                   "Save or discard your changes before restarting."};

// Holds pointers, not copies: each inline constexpr variable has one address in the whole program.
// A walk over this table finds only what is listed, so a new phrase above needs its entry here
// too; the array's size follows from the list.
inline constexpr const Frase* FRASES[] = {
    &SEM_CRIPTOGRAFIA, &CHAVE_MALFORMADA, &ASSINATURA_MALFORMADA, &ALGORITMO_DESCONHECIDO, &OUTRA_CHAVE,
    &ASSINATURA_NAO_CONFERE, &COMENTARIO_NAO_CONFERE, &OUTRA_VERSAO, &SO_HTTPS, &FEED_COM_STATUS,
    &DOWNLOAD_COM_STATUS, &GRANDE_DEMAIS, &TEMPO_ESGOTADO, &PRAZO_ESGOTADO, &FALHA_DE_REDE, &FEED_ILEGIVEL,
    &SEM_PACOTE, &TEXTO_LONGO_DEMAIS, &VERSAO_INVALIDA, &SEM_REDE_NA_AUTOMACAO, &PACOTE_NAO_GRAVADO,
    &INSTALADOR_NAO_INICIOU, &DEPENDENCIAS_EM_FALTA, &PACOTE_ILEGIVEL, &DEPENDENCIAS_ILEGIVEIS,
    &INSTALADOS_ILEGIVEIS, &SAIU_COM_CODIGO, &PELO_SITE, &INDISPONIVEL, &EM_ANDAMENTO, &NADA_ENCONTRADO, &NADA_PARA_APLICAR, &SALVE_ANTES};

}  // namespace atualizacao
