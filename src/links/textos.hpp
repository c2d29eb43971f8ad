/*
 * Keeps the messages about links, handing files over and revealing them, each as a Portuguese and
 * English pair. Some carry a {} that the user of the text fills in, so both languages need the
 * same placeholders. The table at the end points to each of them, so that code can go through the
 * texts without naming them.
 */
#pragma once
// Every text of this module the user can see, in both languages.
#include "platform/idioma.hpp"

namespace links {

using platform::Frase;

inline constexpr Frase CAMINHO_VAZIO{"Caminho vazio.", "Empty path."};
inline constexpr Frase SO_CAMINHO_DE_ARQUIVO{"Só caminho de arquivo é aceito; URL, não.",
                                             "Only a file path is accepted, not a URL."};
inline constexpr Frase ORIGEM_NAO_E_ARQUIVO{"O documento de origem não é um arquivo.",
                                            "The source document is not a file."};
inline constexpr Frase ORIGEM_SEM_PASTA{"O arquivo aberto não tem pasta.", "The open file has no folder."};
inline constexpr Frase FORA_DA_PASTA{"Fora da pasta do arquivo aberto.", "Outside the open file's folder."};
// The answer when caminho_entregavel yields no path. It names all three causes together because
// that result does not say which one applied.
inline constexpr Frase NAO_ENTREGAVEL{
    "O Windows não deixa entregar este caminho a outro programa: o nome termina em ponto ou espaço, é um nome "
    "reservado ou o caminho é longo demais.",
    "Windows does not let this path be handed to another program: the name ends in a dot or a space, is a "
    "reserved name, or the path is too long."};
inline constexpr Frase SEM_EXTENSAO{"O Kelvaro não abre arquivo sem extensão no app do sistema.",
                                    "Kelvaro does not open a file without an extension in the system's app."};
// The dot before {} belongs to the text, so the extension goes in without its own: "exe" gives
// ".exe", while ".exe" would give "..exe".
inline constexpr Frase TIPO_NAO_ENTREGAVEL{
    "O Kelvaro só entrega ao app do sistema documento, imagem, mídia e arquivo compactado; .{} fica de fora.",
    "Kelvaro only hands documents, images, media and archives to the system's app; .{} is left out."};
// Takes the extension without its dot, as above.
inline constexpr Frase FORMATO_NAO_SUPORTADO{"Formato não suportado: .{}", "Unsupported format: .{}"};
// Only the size found is filled in. The limit is written out in both languages, so a change of
// limit has to be made here twice.
inline constexpr Frase IMAGEM_GRANDE_DEMAIS{"Imagem grande demais ({} MB). Limite: 10 MB.",
                                            "Image too large ({} MB). Limit: 10 MB."};

inline constexpr Frase REVELAR_FALHOU{"Nenhum gerenciador de arquivos respondeu e a pasta não abriu: {}",
                                      "No file manager answered and the folder did not open: {}"};

// A text added above must be added here by hand too: the compiler accepts a table that lacks one.
inline constexpr const Frase* FRASES[] = {&CAMINHO_VAZIO,  &SO_CAMINHO_DE_ARQUIVO, &ORIGEM_NAO_E_ARQUIVO,
                                          &ORIGEM_SEM_PASTA, &FORA_DA_PASTA,       &NAO_ENTREGAVEL,
                                          &SEM_EXTENSAO,   &TIPO_NAO_ENTREGAVEL,   &FORMATO_NAO_SUPORTADO,
                                          &IMAGEM_GRANDE_DEMAIS, &REVELAR_FALHOU};

}  // namespace links
