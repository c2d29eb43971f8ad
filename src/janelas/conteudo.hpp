#pragma once
// What each window's page last said it shows: the folders of its sidebar and
// the files of its tabs. The host keeps it to give a window back what it
// showed when its page has to be loaded again.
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
  bool operator==(const Conteudo&) const = default;
};

struct ConteudoDasJanelas {
  std::mutex trava;
  std::map<std::string, Conteudo> por_rotulo;
};

void guardar_conteudo(ConteudoDasJanelas& c, const std::string& rotulo, Conteudo conteudo);
// Removes a label's entry and answers what it held (nothing when none).
std::optional<Conteudo> tirar_conteudo(ConteudoDasJanelas& c, const std::string& rotulo);

// kl_set_window_contents {roots, files}: the calling window's report.
despacho::Comando comando_do_conteudo();

}  // namespace janelas
