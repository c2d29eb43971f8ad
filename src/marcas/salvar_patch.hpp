#pragma once
// Writing a .patch where the user chose: a user's file, written in place,
// never through a link, never onto a device or a FIFO, never onto a file the
// program must not write, and never over the marked file itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "alcance/raizes.hpp"
#include "marcas/erro.hpp"

namespace marcas {

// The file name the save dialog proposes: the last name of `sugerido`,
// trimmed, ending in ".patch"; "marcacoes.patch" when nothing is left.
std::string nome_padrao(std::string_view sugerido);

// The final path (the folder's canonical path and the name), or the refusal.
// `volume` and `indice` identify the marked file.
std::variant<std::string, ErroMarcas> gravar_patch(const std::string& destino, std::string_view bytes,
                                                  std::uint64_t volume, std::uint64_t indice,
                                                  alcance::RaizesPermitidas& r);

}  // namespace marcas
