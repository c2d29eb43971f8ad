#pragma once
// A window is shown before its page has loaded. A page that has not reached
// the host by a deadline (its scripts never ran, its process hung or died
// unseen) is loaded once more, in a new web process; one that still has not
// by a second deadline gives way to a message in the window, and the log says
// so: a window is never left blank without a word.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "framework/app.hpp"
#include "framework/tarefas.hpp"

namespace janelas {

// A page calls the host within a second or two; on a machine loaded many
// times over it can take several, and loading it again would only start it
// over.
// The second look leaves the page loaded again time to start a new process.
inline constexpr std::chrono::milliseconds PRAZO_DA_CARGA{10000};
inline constexpr std::chrono::milliseconds PRAZO_DA_RECARGA{15000};

// The watch under way for each label: a later watch of the same label (a
// new window under a reused label, a page loaded again) replaces it.
struct VigiasDeCarga {
  std::mutex trava;
  std::map<std::string, std::uint64_t> vez;
  std::uint64_t ultima = 0;
  // How a look is timed; a test, whose application ends with it, keeps none.
  std::function<void(std::chrono::milliseconds, std::function<void()>)> agendar = framework::tarefas::depois;
};

// Watches the page window `rotulo` is loading now. Main thread.
void vigiar_carga(framework::App& app, const std::string& rotulo);

// One look at the page of a watch, as the timers take it: `segunda` for the
// look after the page was loaded again.
enum class Olhar { Esquecida, Viva, Recarregada, Falhou };
Olhar olhar_carga(framework::App& app, const std::string& rotulo, std::uint64_t vez, bool segunda);

// Starts a watch and answers its number, without its timers (tests).
std::uint64_t nova_vigia(VigiasDeCarga& v, const std::string& rotulo);

}  // namespace janelas
