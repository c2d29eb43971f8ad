#pragma once
// Editor ids that came from an installer's registry key ("{…}_is1") and the
// same id written by hand in other ways must compare equal.
#include <string>
#include <string_view>

namespace editor {

// An id that begins with "{" loses all leading "{", then a trailing "_is1"
// when at least four characters remain, then all trailing "}", and comes
// back as "{" + rest + "}". Any other id is answered unchanged.
std::string normalizar_id(std::string_view id);

}  // namespace editor
