#pragma once
// A compact form for the large answers the page fetches from the custom
// scheme. WebKit carries such a body to the page in pieces of a few KiB, and
// what costs is the number of pieces, not the bytes' contents: texts (logs,
// sources, JSON) come out two to four times smaller here, and the page's
// decoder restores them much faster than the pieces saved would have taken.
// No general-purpose codec is fast enough on both ends: the page's own
// decompression streams spend far more than the transfer they save.
//
// Layout, all integers little-endian: u32 total length, u32 block count; then
// for each block u32 original length, u32 packed length and the packed bytes.
// Blocks are independent (packed in parallel); each is a run of sequences: a
// token (high nibble: literal count, low nibble: match length - 4; 15 means
// bytes follow, each adding up to 255, the last one below 255), the literals,
// and unless the block ends there a u16 distance back (1..65535) and the
// match length's extra bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

// The compact form of `dados`, or nothing when it would not be clearly smaller
// (or the input is too large for the layout). `threads` bounds the parallel
// packing; 0 picks from the machine.
std::optional<std::string> compactar(std::string_view dados, unsigned threads = 0);

// The inverse, for tests and tools: nothing when `pacote` is malformed.
std::optional<std::string> descompactar(std::string_view pacote);

}  // namespace framework
