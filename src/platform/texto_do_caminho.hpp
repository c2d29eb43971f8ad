#pragma once
// Paths on Linux are bytes; everything that shows or compares them as text
// (the page, JSON files, refusal reasons) needs one agreed way to turn bytes
// that are not UTF-8 into text.
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view SUBSTITUICAO = "\xEF\xBF\xBD";  // U+FFFD

// Valid UTF-8 is kept as it is; each maximal invalid subsequence becomes one
// U+FFFD, the same count a browser's decoder gives, so the page and the host
// agree on the text of a name.
std::string texto_do_caminho(std::string_view bytes);

// No name or path the system can open is longer than PATH_MAX bytes. A
// longer text can only come from a page or a file someone wrote to be shown,
// and a toolkit laying such a label out holds its thread for seconds.
inline constexpr std::size_t TETO_DO_ROTULO = PATH_MAX;

// The text of `bytes` for a label: as texto_do_caminho, cut after
// TETO_DO_ROTULO bytes (never inside a character) and then "…".
std::string rotulo_cortado(std::string_view bytes);

// The same cut after `teto` bytes.
std::string texto_cortado(std::string_view bytes, std::size_t teto);

// A path inside an error text: between double quotes, with backslashes and
// quotes escaped, bytes that are not UTF-8 as U+FFFD.
std::string caminho_entre_aspas(std::string_view caminho);

}  // namespace platform
