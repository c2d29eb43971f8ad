#pragma once
// The single-byte encodings (windows-125x, ISO-8859-x, KOI8, IBM866,
// macintosh, x-mac-cyrillic) and x-user-defined.
#include <optional>
#include <string>
#include <string_view>

#include "codificacao/codificacoes.hpp"

namespace codificacao {

// Decodes with the encoding's index, appending UTF-8 to `saida`; a byte that
// the index leaves empty becomes U+FFFD. Answers whether any did.
// `codificacao` must be de_um_byte or x_user_defined.
bool decodificar_um_byte(std::string_view bytes, Codificacao codificacao, std::string& saida);

// Encodes the whole text, appending to `saida`. Answers the first scalar
// value the encoding has no byte for, or nothing when all of them had one.
std::optional<char32_t> codificar_um_byte(std::string_view texto_utf8, Codificacao codificacao,
                                          std::string& saida);

}  // namespace codificacao
