#pragma once
// A file's suggestions as a unified .patch against the file on disk: only
// the suggestions whose quoted lines still match are applied, and every
// context and removed line carries the file's own bytes (encoding, line
// endings, byte-order mark), so `git apply` takes it as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "alcance/raizes.hpp"
#include "marcas/documento.hpp"
#include "marcas/erro.hpp"

namespace marcas {

struct PatchGerado {
  std::string texto;                 // decoded with the file's encoding
  std::string bytes;                 // as written: header UTF-8, hunks in the file's encoding
  std::optional<std::string> pasta;  // folder mode: what the names are relative to
  std::uint32_t excluidas = 0;
  bool relativo_ao_repo = false;
  std::optional<std::string> raiz_do_repo;  // repository mode: where the names start
  // The file the patch was built from, so a save never writes over it.
  std::uint64_t volume = 0, indice = 0;
};

// `pedido` is the page's path; the file is read through the fence.
// `sensivel`: the page's path names a file whose text is never exported.
std::variant<PatchGerado, ErroMarcas> gerar_patch(std::string_view pedido, const std::vector<SugestaoPatch>& sugestoes,
                                                 bool sensivel, alcance::RaizesPermitidas& r);

// A name in the header: as it is, or in C-style quotes when it holds a
// control character, a quote or a backslash, or ends in a space.
std::string citar_nome(std::string_view nome);

// {texto, excluidas, modo, pasta}.
framework::Json json_do_patch(const PatchGerado& p);

}  // namespace marcas
