#pragma once
// A window is shown before its page has loaded. A page that has not reached
// the host by a deadline is judged by what the web engine says of it: one
// whose load failed, whose process has stopped answering the engine's pings,
// or whose document the engine waits for in vain is loaded once more, in a
// new web process; one still so by a second deadline gives way to a message
// in the window, and the log says so. A page whose process answers is slow,
// not hung: on a machine loaded many times over a page takes tens of seconds
// to start, its new process alone several. It is left to run, and looked at
// again until it calls or the engine says it is stuck.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "framework/app.hpp"
#include "framework/tarefas.hpp"

namespace janelas {

// A page calls the host within a second or two. The second look leaves the
// page loaded again time to start a new process.
inline constexpr std::chrono::milliseconds PRAZO_DA_CARGA{10000};
inline constexpr std::chrono::milliseconds PRAZO_DA_RECARGA{15000};
// The engine calls a process that has not answered for 3 s unresponsive; a
// page starved of the processor, or busy with one long script, answers late
// but answers. One silent this long is hung.
inline constexpr std::chrono::milliseconds PRAZO_SEM_RESPOSTA{10000};
// A process that never asks for the page's document hangs before it can be
// pinged; a starved one asks within a few tens of seconds.
inline constexpr std::chrono::milliseconds PRAZO_SEM_DOCUMENTO{60000};
// How often a slow page is looked at again.
inline constexpr std::chrono::milliseconds ENTRE_OLHARES{1000};

// The watch under way for each label: a later watch of the same label (a
// new window under a reused label, a page loaded again) replaces it.
struct VigiasDeCarga {
  std::mutex trava;
  std::map<std::string, std::uint64_t> vez;
  std::uint64_t ultima = 0;
  // Watches that already said their page is slow.
  std::set<std::uint64_t> lentas;
  // How a look is timed; a test, whose application ends with it, keeps none.
  std::function<void(std::chrono::milliseconds, std::function<void()>)> agendar = framework::tarefas::depois;
};

// Watches the page window `rotulo` is loading now. Main thread.
void vigiar_carga(framework::App& app, const std::string& rotulo);

// One look at the page of a watch, as the timers take it: `segunda` for the
// looks after the page was loaded again. `Lenta`: the page works, and is
// looked at again.
enum class Olhar { Esquecida, Viva, Lenta, Recarregada, Falhou };
Olhar olhar_carga(framework::App& app, const std::string& rotulo, std::uint64_t vez, bool segunda);

// Why a page that has not reached the host is taken to be stuck, in the
// log's words; empty when the engine says it is working.
std::string motivo_da_parada(const framework::EstadoDaCarga& carga);

// Starts a watch and answers its number, without its timers (tests).
std::uint64_t nova_vigia(VigiasDeCarga& v, const std::string& rotulo);

}  // namespace janelas
