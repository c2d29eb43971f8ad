#pragma once
// A window whose page's process ended by itself (a crash, the kernel's memory
// killer) gets its page back: loaded again, with the folders and files the
// host knows that window showed, and a note on the page. What was typed
// since the last draft died with the process; the drafts already written are
// offered again when their files open.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "framework/app.hpp"

namespace lib {

// A page that ends again this soon after it was given back is not loaded a
// third time: a document that crashes the engine would otherwise do it for
// ever.
inline constexpr std::chrono::seconds ENTRE_REINICIOS{60};

struct ReiniciosDePagina {
  std::mutex trava;
  std::map<std::string, std::chrono::steady_clock::time_point> ultimo;
  std::function<std::chrono::steady_clock::time_point()> agora = [] { return std::chrono::steady_clock::now(); };
};

// A destroyed window's record goes with it: a later window under the same
// label is a new one, whose page has never died.
void esquecer_reinicios(framework::App& app, const std::string& rotulo);

// Main thread, from the window-event handler.
void ao_terminar_pagina(framework::App& app, framework::Janela& janela, const std::string& motivo);

}  // namespace lib
