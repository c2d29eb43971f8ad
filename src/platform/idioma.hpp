#pragma once
// The host's one language test: every host text that exists in Portuguese
// and in English is chosen by it when the text is needed.
#include <string>
#include <vector>

namespace platform {

// True when the user's first preferred UI language is a Portuguese one.
// Asks the system on every call, so a changed setting shows at once.
bool idioma_eh_portugues();

// The rule behind it, on the system's list of language names in order of
// preference ("pt_BR.UTF-8", "pt", "C", …).
bool primeiro_idioma_eh_portugues(const std::vector<std::string>& nomes);

}  // namespace platform
