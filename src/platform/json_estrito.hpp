#pragma once
// Reading the host's own JSON files strictly: the common parser silently keeps
// the last of two equal keys, which would let a hand-edited or damaged file
// change meaning without anyone noticing.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// The one JSON value that `texto` holds, with only blanks, tabs, CR and LF
// around it; nothing when the text is not valid UTF-8 JSON or begins with a
// byte-order mark or nests deeper than 512 levels. An object that repeats a key comes back as a discarded
// value (is_discarded()), which no typed reading accepts; the rest of the
// document is still read, so a repetition inside a value the reader skips
// does no harm.
std::optional<nlohmann::ordered_json> ler_json_estrito(std::string_view texto);

}  // namespace platform
