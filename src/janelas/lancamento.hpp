#pragma once
// A start of the program (or a later start forwarded to this one) names files
// on its command line; this turns that list into what to open and what to
// report as not found.
#include <string>
#include <string_view>
#include <vector>

#include "janelas/recusa.hpp"

namespace janelas {

struct Lote {
  std::vector<std::string> caminhos;        // in argument order
  std::vector<Recusa> recusas;     // in argument order
};

// `argumentos`: the raw command line, the program's own path first. The disk
// is asked with the real bytes; the batch holds texts, each invalid UTF-8
// sequence replaced by U+FFFD. A path that is not UTF-8 is refused as
// "badName" whether or not it exists: its text names nothing. `pasta`: the folder relative arguments are
// taken against ("" leaves them relative to this process's own working
// folder). Reads only metadata, never changes the working folder.
//
// Before a "--": "--kl-login" and "--automation" are switches and dropped;
// another argument beginning with "-" is kept only when it names something
// that exists. An empty argument is dropped. Everything else that names
// nothing is refused: "badName" when it is not UTF-8, else "missing".
Lote classificar_argumentos(const std::vector<std::string>& argumentos, const std::string& pasta);

// Whether the switch `opcao` is on the command line (the program's own path
// first) before any "--": after it every argument is a path, and a file
// named like a switch, as a shell's "*" may hand over, turns nothing on.
bool tem_opcao(const std::vector<std::string>& argumentos, std::string_view opcao);

}  // namespace janelas
