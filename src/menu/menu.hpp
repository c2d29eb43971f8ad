#pragma once
// The native menu bar, shared by every document window, as the framework's
// menu model. It is built whole, at start-up and again whenever something it
// shows changes.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"
#include "platform/resultado.hpp"

namespace menu {

// At most this many recent files and detected editors get an entry.
inline constexpr std::size_t MAXIMO_DE_ENTRADAS = 8;

// The bar for these lists, the chosen editor's name (none when no editor is
// chosen) and language.
std::vector<framework::ItemDeMenu> montar_menu(const std::vector<std::string>& recentes,
                                        const std::vector<std::string>& editores,
                                        const std::optional<std::string>& editor_escolhido, bool portugues);

// The same, with the chosen editor from the host preferences and the UI
// language asked now.
std::vector<framework::ItemDeMenu> montar_menu(framework::App& app, const std::vector<std::string>& recentes,
                                        const std::vector<std::string>& editores);

// What a recent entry shows: the path's last name, or the whole path when it
// has none ("/"); bytes that are not UTF-8 as U+FFFD.
std::string nome_do_recente(std::string_view caminho);

// The toolkit's text for a combination as the page writes it: "⌘⇧Z" is
// "Ctrl+Shift+Z".
std::string texto_da_tecla(std::string_view combo);

// The key text the menu shows on an item (by id, or a predefined item's
// name), from the page's table of keys: "" for an item without a key.
std::string tecla_do_item(std::string_view item);

// A list that a rebuild reads.
struct Lista {
  std::mutex trava;
  std::vector<std::string> itens;
  // The arrival order (framework::Chamada::ordem) of the call that set
  // `itens`; 0 before any.
  std::uint64_t ordem = 0;
};
// The lists the bar shows, registered application state.
struct ListasDoMenu {
  // The recent paths as the page last sent them, most recent first.
  Lista recentes;
  // The names of the detected editors, in the order of detection.
  Lista editores;
};

// At start-up: the bar with empty lists, set on the application, with the
// menu handler registered; a failure is logged and start-up goes on without
// a menu bar. Main thread.
void instalar_menu(framework::App& app);

// Queues a rebuild from the app's ListasDoMenu on the main thread and answers
// at once: the error text when it cannot be queued.
platform::Feito remontar(framework::App& app);

// The rebuild itself. Main thread.
void remontar_agora(framework::App& app);

}  // namespace menu
