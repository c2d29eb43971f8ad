#pragma once
// The path a marks command works on: the page's path after the fence, in its
// canonical form, with the identity of the file found there.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "alcance/raizes.hpp"
#include "marcas/erro.hpp"

namespace marcas {

struct Autorizado {
  std::string caminho;             // canonical; may name a file that is gone
  std::optional<std::string> id;   // "vol:…/idx:…" of the file there, if any
  // st_dev and st_ino behind `id`.
  std::uint64_t volume = 0, indice = 0;
};

// `fora_da_cerca` outside the allowed roots.
std::variant<Autorizado, ErroMarcas> caminho_autorizado(std::string_view pedido, alcance::RaizesPermitidas& r);

// A path that is not UTF-8 has only a lossy text form, under which two files
// would share one document: such a path keeps no marks.
std::optional<ErroMarcas> recusar_caminho_sem_texto(const std::string& caminho);

// The key of a file's path text and of a document's `path` are comparable.
std::string chave_do_caminho(std::string_view caminho);

}  // namespace marcas
