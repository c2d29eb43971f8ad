#pragma once
// What a document may point at. The one who named a link target is the
// document, not the user, so a link reaches only the document's own folder
// and what lies below it, judged where links on the way really lead.
#include <string>
#include <string_view>
#include <variant>

#include "alcance/cerca.hpp"
#include "alcance/leitura.hpp"
#include "links/textos.hpp"

namespace links {

// The resolved path, links followed, or nothing when it cannot be reached:
// then the errno, or a path on a share nobody opened.
struct Canonico {
  std::string caminho;
  int erro = 0;       // set when it could not be resolved
  bool rede = false;  // it leads onto a share that holds no allowed root
};
// Never steps onto such a share, not even through a link.
Canonico canonizar(std::string_view caminho, alcance::RaizesPermitidas& raizes);

// `base` is the open document as the page holds it; `src` the target as the
// page sends it (already cut at "#" and "?" and percent-decoded). In a
// document "\" separates like "/". Answers the target opened, with its
// resolved path: the containment rule was judged on that very descriptor, so
// reading through it reads what was judged.
std::variant<alcance::Aberto, alcance::ErroLeitura> abrir_link(std::string_view base, std::string_view src,
                                                               alcance::RaizesPermitidas& raizes);

// The target's resolved path alone.
std::variant<std::string, alcance::ErroLeitura> resolver_link(std::string_view base, std::string_view src,
                                                              alcance::RaizesPermitidas& raizes);

}  // namespace links
