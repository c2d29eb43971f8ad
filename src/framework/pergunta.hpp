#pragma once
// The host's native yes-or-no question, and the window native dialogs are
// parented to.
#include <optional>
#include <string>

#include "framework/app.hpp"

namespace framework {

// A two-button warning dialog over the focused window; true when the user
// chose the confirming button. Blocks the caller until the answer is known,
// so never call it on the main thread, which has to show the dialog. False
// when the dialog cannot be shown, also once the event loop has ended.
bool perguntar_nativo(App& app, const std::string& titulo, const std::string& texto,
                      const std::string& confirmar, const std::string& cancelar);

}  // namespace framework
