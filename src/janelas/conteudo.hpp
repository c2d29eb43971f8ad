#pragma once
// What each window's page last said it shows: the folders of its sidebar, the
// files of its tabs and which of them is on screen. The host keeps it to give
// a window back what it showed when its page has to be loaded again.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "despacho/comando.hpp"
#include "framework/app.hpp"

namespace janelas {

// A page lists no more than this many of either; the tab bar holds far fewer.
inline constexpr std::size_t TETO_DO_CONTEUDO = 400;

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

// kl_set_window_contents {roots, files, active?}: the calling window's report.
despacho::Comando comando_do_conteudo();

// kl_take_reopening: null, or {active} (a path or null) for a page loaded
// again after its process died; answered once.
despacho::Comando comando_da_reabertura();

}  // namespace janelas
