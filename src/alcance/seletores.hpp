#pragma once
// The file and folder dialogs of the Open commands. Choosing is the act that
// grants access: every chosen path becomes an allowed root before the page
// hears of it.
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"

namespace alcance {

// Several files, no filter, no starting folder. The chosen paths as text, in
// the dialog's order; empty when cancelled. Blocks: not on the main thread.
std::vector<std::string> escolher_arquivos(framework::App& app);

// One folder, starting at `inicial` only when that passes the network rule
// and the fence (a page must not learn through the dialog what lies
// elsewhere). The chosen folder as text, or nothing when cancelled.
std::optional<std::string> escolher_pasta(framework::App& app, const std::optional<std::string>& inicial);

}  // namespace alcance
