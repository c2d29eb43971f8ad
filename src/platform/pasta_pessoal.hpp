#pragma once
// The user's home folder.
#include <optional>
#include <string>

namespace platform {

// $HOME when it is an absolute path, else the home folder the user database
// names for this process's user; nothing when neither is absolute. Read on
// every call, as written (not normalised).
std::optional<std::string> pasta_pessoal();

// The home folder the user database names for this process's user, whatever
// $HOME says; nothing when it is not absolute. As written.
std::optional<std::string> pasta_pessoal_da_conta();

}  // namespace platform
