#pragma once
// Which page calls reach a handler. The program's own commands are answered
// from every window of our own pages; of the framework's own page operations
// only the four event operations are granted, and only to the window labels
// the program names.
#include <span>
#include <string>
#include <string_view>

namespace framework::acl {

struct Decisao {
  bool admitida = false;
  std::string erro;  // "Command {} not allowed by ACL" when refused
};

// `pagina_local`: the call comes from a page that we serve ourselves.
// `janelas_com_eventos`: label patterns (see padrao_casa) of the windows
// granted the event operations.
Decisao decidir(std::string_view nome, std::string_view rotulo, bool pagina_local,
                std::span<const std::string> janelas_com_eventos);

// Whole-label match where '*' stands for any run of characters, empty too.
bool padrao_casa(std::string_view padrao, std::string_view rotulo);

}  // namespace framework::acl
