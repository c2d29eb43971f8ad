#pragma once
// The run-event and window-event handlers: start-at-login minimising, the
// quit and close halves of the unsaved-work handshake, geometry saving, and
// dropped paths becoming allowed roots.
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"

namespace lib {

// The process's own arguments, the program path first, as the ready event
// reads them. Until set, they are read from /proc/self/cmdline.
void definir_argumentos_do_processo(std::vector<std::string> argumentos);

// Main thread, once per run event.
void ao_evento_do_app(framework::App& app, const framework::EventoDoApp& evento);

// Main thread, for every window event of every window.
void ao_evento_de_janela(framework::App& app, framework::Janela& janela, const framework::EventoDeJanela& evento);

}  // namespace lib
