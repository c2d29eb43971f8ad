#pragma once
// Reading one UTF-8 sequence, for code that walks outside text character by
// character (log lines, addresses). Bulk decoding lives in codificacao.
#include <cstddef>
#include <string_view>

namespace plataforma {

// Length of the valid UTF-8 sequence at the start of `t`, with its scalar
// value in `cp`; 0 when the first byte begins no valid sequence (overlong
// forms, surrogates and values past U+10FFFF included).
std::size_t ler_escalar_utf8(std::string_view t, char32_t& cp);

}  // namespace plataforma
