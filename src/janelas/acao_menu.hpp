#pragma once
// What choosing a native menu item does: the host acts on a few ids itself
// and forwards every other one to exactly one window's page.
#include <functional>
#include <string>

#include "framework/app.hpp"

namespace janelas {

// Starts work on a short-lived thread of its own.
using Lancador = std::function<void(std::function<void()>)>;

// What the menu item "check-updates" starts after bringing the preferences
// window to its updates section: a manual update check. The updater sits
// above the windows, so the program's set-up registers it here.
struct VerificacaoPeloMenu {
  std::function<void(framework::App&)> rodar;
};

// The menu handler. Main thread.
void acao_menu(framework::App& app, const std::string& id);
void acao_menu(framework::App& app, const std::string& id, const Lancador& lancar);

// Shows the About box in the UI language; returns before it is shown.
void mostrar_sobre(framework::App& app);

}  // namespace janelas
