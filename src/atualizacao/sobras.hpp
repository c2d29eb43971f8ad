#pragma once
// The folders the installer step writes a package into are named
// "Kelvaro-<version>-updater-<six letters or digits>" in the temporary
// folder; the next start removes what an earlier run left there.
#include <functional>
#include <string>
#include <string_view>

namespace atualizacao {

// Whether a name is one of those folders' names.
bool nome_de_sobra(std::string_view nome);

// The user's temporary folder ($TMPDIR, else /tmp).
std::string pasta_temporaria();

// Removes, in listing order, each folder directly in `pasta` that has a
// leftover's name, belongs to this user and is a real folder (never a link:
// links inside are removed, not followed), and logs each outcome through
// `log`. A folder that cannot be listed is passed over silently.
void limpar_sobras(const std::string& pasta, const std::function<void(const std::string&)>& log);

}  // namespace atualizacao
