#pragma once
// Reading one UTF-8 sequence, for code that walks outside text character by
// character (log lines, addresses). Bulk decoding lives in codificacao.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Length of the valid UTF-8 sequence at the start of `t`, with its scalar
// value in `cp`; 0 when the first byte begins no valid sequence (overlong
// forms, surrogates and values past U+10FFFF included).
std::size_t ler_escalar_utf8(std::string_view t, char32_t& cp);

// How much of an outside text an error or log text quotes.
inline constexpr std::size_t CARACTERES_CITADOS = 200;

// `texto` when it holds at most `maximo` characters; otherwise its first
// `maximo` characters followed by "…", so a huge input sent by the page
// costs no more than that in the answer that quotes it. The cut falls between
// characters; a byte that is not valid UTF-8 counts as one character.
std::string prefixo_limitado(std::string_view texto, std::size_t maximo = CARACTERES_CITADOS);

// The byte length of the part `prefixo_limitado` keeps (all of `texto` when
// nothing is cut), for quoting forms that put the mark elsewhere.
std::size_t bytes_do_prefixo(std::string_view texto, std::size_t maximo = CARACTERES_CITADOS);

}  // namespace platform
