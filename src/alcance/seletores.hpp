#pragma once
// The file and folder dialogs of the Open commands. Choosing is the act that
// grants access: every chosen path becomes an allowed root before the page
// hears of it.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app.hpp"

namespace alcance {

// Several files, no filter, no starting folder, over the window `janela`.
// The chosen paths as text, in the dialog's order; empty when cancelled;
// the refusal while that window shows another chooser. Blocks: not on the
// main thread.
std::variant<std::vector<std::string>, framework::SeletorJaAberto> escolher_arquivos(framework::App& app,
                                                                                    const std::string& janela);

// One folder, starting at `inicial` only when that is a folder that passes
// the network rule and the fence (a page must not steer the dialog
// elsewhere); else the framework's own start. The chosen folder as text,
// nothing when cancelled, or the refusal as above.
std::variant<std::optional<std::string>, framework::SeletorJaAberto> escolher_pasta(
    framework::App& app, const std::string& janela, const std::optional<std::string>& inicial);

}  // namespace alcance
