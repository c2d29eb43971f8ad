#pragma once
// The hash that stands for a file's content: a tab's base, the disk's
// version a save compares with it, the new bytes the page takes as its next
// base. A save of a large file hashes twice, so the processor's SHA
// instructions do the work where it has them.
#include <string>
#include <string_view>

namespace alcance {

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The same digest always from the portable code, whatever the processor.
std::string sha256_hex_portavel(std::string_view bytes);

}  // namespace alcance
