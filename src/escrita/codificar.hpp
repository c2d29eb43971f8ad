#pragma once
// The editor's text into the bytes that go to disk: the file's own line
// breaks, then its encoding and byte-order mark.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "escrita/erro.hpp"

namespace escrita {

enum class FimDeLinha { lf, crlf, cr, misto };

std::string_view nome_do_fim(FimDeLinha f);
std::optional<FimDeLinha> fim_pelo_nome(std::string_view nome);

// Every break (CR LF, lone CR, LF) becomes the kind's break; `misto` writes LF.
std::string normalizar_fins_de_linha(std::string_view texto, FimDeLinha kind);

using Bytes = std::variant<std::string, ErroEscrita>;

// The text in an encoding found by its label; `caractere_sem_mapa`, `io`
// "codificação desconhecida: {}" or "gravar em {} não é suportado".
Bytes codificar(std::string_view texto, std::string_view rotulo, bool bom);

// Breaks normalised to `fim`, then encoded.
Bytes codificar_para_disco(std::string_view texto, std::string_view rotulo, bool bom, FimDeLinha fim);

// The same bytes without copying a text that already is them (UTF-8 without
// a mark, breaks already `fim`'s): a view of `texto`, or of `armazenamento`
// when they had to be made.
std::variant<std::string_view, ErroEscrita> codificar_para_disco(std::string_view texto, std::string_view rotulo,
                                                                 bool bom, FimDeLinha fim,
                                                                 std::string& armazenamento);

}  // namespace escrita
