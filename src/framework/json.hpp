#pragma once
// The one JSON type of the host. Objects keep their members in insertion
// order, because answers are records whose fields the page reads in the order
// they were declared.
#include <nlohmann/json.hpp>
#include <string>

namespace framework {

using Json = nlohmann::ordered_json;

// Compact JSON text, the same bytes as the library's compact dump. Invalid
// UTF-8 in strings becomes U+FFFD instead of throwing: file names and texts
// from outside may carry any bytes.
std::string json_texto(const Json& v);

// A value already written by `json_texto`: a large answer can be written
// ahead of the call that takes it.
struct JsonEscrito {
  std::string texto;
};

}  // namespace framework
