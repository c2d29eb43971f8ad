#pragma once
// The per-user folder where the host keeps its data files:
// $XDG_DATA_HOME/<identifier>, by default ~/.local/share/<identifier>.
#include <optional>
#include <string>
#include <string_view>

namespace app_lib::prefs {

// The folder, created 0700 with any missing parents; nothing when it cannot
// be found or created. The environment is read on every call (GLib's own
// lookup is fixed at the first use in the process).
std::optional<std::string> pasta_de_dados();

// The folder joined with `nome`, creating the folder first.
std::optional<std::string> caminho_de_dados(std::string_view nome);

// The whole content of a data file; nothing when it is missing, unreadable or
// not a regular file (a FIFO put in its place must not stall the caller).
std::optional<std::string> ler_arquivo_de_dados(const std::string& caminho);

}  // namespace app_lib::prefs
