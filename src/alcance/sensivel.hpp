#pragma once
// Files that by their name alone are of a kind that holds secrets (keys,
// certificates, credentials, environment files). Drafts, backups and the
// marks export refuse their text.
#include <string_view>

namespace alcance {

// Looks at the last name only, lower-cased; never at the disk.
bool arquivo_sensivel(std::string_view caminho);

}  // namespace alcance
