#pragma once
// Finding the code editors installed on the machine, and the state the
// feature keeps for the life of the process.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "editor/registros.hpp"
#include "platform/registro_do_sistema.hpp"

namespace editor {

// Where a scan looks, in order.
struct Fontes {
  const platform::Registro* registro = &platform::registro_do_sistema();
  // Folders whose subfolders may each hold an installation.
  std::vector<std::string> pastas_de_programas;
  // Folders of desktop entries, most important first: an entry shadows one
  // of the same file id further down, as in the desktop's own menus.
  std::vector<std::string> pastas_de_aplicativos;
  // Folders any program writes to; nothing there is ever started.
  std::vector<std::string> pastas_gravaveis;
};

// From the environment as it is now: $XDG_DATA_HOME, then each of
// $XDG_DATA_DIRS, then the flatpak and snap export folders.
Fontes fontes_do_sistema();

// One full scan: candidates in the order of the sources, the first of each
// id (ASCII letter case aside) kept, then ordered by lower-cased name. Reads
// only; a source that cannot be read adds nothing.
std::vector<EditorDetectado> varrer_editores(const Fontes& f);

// The feature's state, registered at start-up.
struct Estado {
  // The detected editors; held for a whole scan, so that callers that come
  // while one runs take its list instead of scanning again.
  std::mutex trava_detectados;
  std::optional<std::vector<EditorDetectado>> detectados;
  // Programs the chooser accepted during this run, at most one per id.
  std::mutex trava_escolhidos;
  std::vector<EditorEscolhido> escolhidos;
  // The list the native menu was last given (only id and nome count).
  std::mutex trava_do_menu;
  std::vector<EditorDetectado> do_menu;
  // Read at every scan and launch; tests point it at their own folders.
  std::function<Fontes()> fontes = fontes_do_sistema;
  // The folder of the files installed with the program; nothing when it
  // cannot be told.
  std::function<std::optional<std::string>()> pasta_de_recursos;
};

// A copy of the cached list, scanned first when `atualizar` or never done.
std::vector<EditorDetectado> detectar_editores(Estado& e, bool atualizar);

// Remembers a program the chooser accepted (replacing one of the same id).
void lembrar_escolhido(Estado& e, const EditorEscolhido& r);

// The editor of that id (exact bytes): a program picked this run, else the
// stored one, else a detected one; else nao_encontrado with the id.
std::variant<EditorEscolhido, ErroEditor> procurar_editor(Estado& e, const std::string& id,
                                                          const std::optional<EditorEscolhido>& armazenado);

// A program that runs inside a terminal would start with no window, its
// output thrown away: editor_invalido when `caminho` is a desktop entry marked
// Terminal=true, or a program (links resolved) that such an entry of
// f.pastas_de_aplicativos starts.
std::optional<ErroEditor> recusar_programa_de_terminal(const std::string& caminho, const Fontes& f);

// Whether the menu's list must change for `lista` (count, ids or names
// differ); when so it takes a copy.
bool trocar_lista_do_menu(Estado& e, const std::vector<EditorDetectado>& lista);

}  // namespace editor
