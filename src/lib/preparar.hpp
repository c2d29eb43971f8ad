#pragma once
// The setup hook: puts the host in working order once the event loop runs and
// window "main" exists (hidden).
#include <string>
#include <vector>

#include "despacho/comando.hpp"
#include "framework/app.hpp"

namespace lib {

// The managed state of the program, with the real desktop: registered once,
// before any window exists.
void registrar_estados(framework::App& app);

// `argumentos`: this process's own, the program path first; `pasta`: its
// working folder ("" when it cannot be read).
void ao_preparar(framework::App& app, const std::vector<std::string>& argumentos, const std::string& pasta);

// Shows window "main" when its page has not asked to be shown in time.
// Runs on the main thread; the caller schedules it.
void vigia_do_boot(framework::App& app);

inline constexpr int ESPERA_DO_BOOT_MS = 4000;

// Every page command the host answers, each module's in turn.
std::vector<despacho::Comando> comandos();

}  // namespace lib
