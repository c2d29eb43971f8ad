#pragma once
// What each window's page last said it shows: the folders of its sidebar, the
// files of its tabs and which of them is on screen. The host keeps it to give
// a window back what it showed when its page has to be loaded again.
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "alcance/raizes.hpp"
#include "despacho/comando.hpp"
#include "framework/app.hpp"

namespace janelas {

// What a page may report, each list as long as what it can show holds: the
// tab bar holds at most 30 tabs, and a folder of the sidebar is one the
// reading scope keeps, which keeps no more than its own ceiling. A longer
// list is refused whole.
inline constexpr std::size_t TETO_DE_ARQUIVOS = 30;
inline constexpr std::size_t TETO_DE_RAIZES = alcance::MAXIMO_DE_PASTAS;
// No path the system can open is longer; a longer one is left out of the
// report (and named in the log, cut short).
inline constexpr std::size_t TETO_DO_CAMINHO = PATH_MAX;

struct Conteudo {
  std::vector<std::string> raizes;    // in the sidebar's order
  std::vector<std::string> arquivos;  // in the tab bar's order
  std::string ativo;                  // one of `arquivos`, or empty
  bool operator==(const Conteudo&) const = default;
};

struct ConteudoDasJanelas {
  std::mutex trava;
  std::map<std::string, Conteudo> por_rotulo;
  // Label → the file that was on screen when the window's page died (empty
  // for none), until the page loaded again takes it.
  std::map<std::string, std::string> reaberturas;
};

void guardar_conteudo(ConteudoDasJanelas& c, const std::string& rotulo, Conteudo conteudo);
// Removes a label's entry and answers what it held (nothing when none).
std::optional<Conteudo> tirar_conteudo(ConteudoDasJanelas& c, const std::string& rotulo);

// The page loaded again in place of a dead one reopens what its window
// showed, and shows `ativo` once it has.
void guardar_reabertura(ConteudoDasJanelas& c, const std::string& rotulo, std::string ativo);
// Removes a label's reopening and answers it (nothing when none).
std::optional<std::string> tirar_reabertura(ConteudoDasJanelas& c, const std::string& rotulo);

// kl_set_window_contents {roots, files, active?}: the calling window's report,
// within the ceilings above.
despacho::Comando comando_do_conteudo();

// kl_take_reopening: null, or {active} (a path or null) for a page loaded
// again after its process died; answered once.
despacho::Comando comando_da_reabertura();

}  // namespace janelas
