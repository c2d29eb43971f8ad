#pragma once
// The direct entries of one folder, for the folder tree and the name search.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alcance/cerca.hpp"
#include "framework/json.hpp"
#include "platform/descritor.hpp"
#include "platform/resultado.hpp"

namespace alcance {

struct EntradaDePasta {
  std::string name;
  std::string path;
  bool is_dir = false;  // a real folder: never a link, even to a folder
  // The name is not UTF-8: `name` is its text (U+FFFD for the bytes that are
  // not), `path` ends in its entry form, and it cannot be opened.
  bool nome_ilegivel = false;

  bool operator==(const EntradaDePasta&) const = default;
};
framework::Json json(const EntradaDePasta& e);

// Calls `cada` with each entry's name (bytes) and whether it is a real
// folder, in the order the system gives them, without "." and ".."; stops
// early when `cada` answers false. `pasta` is the folder opened for reading
// (O_RDONLY | O_DIRECTORY), which the enumeration takes. The errno when it
// cannot be read.
std::optional<int> enumerar(platform::Descritor pasta,
                            const std::function<bool(std::string_view nome, bool pasta)>& cada);

// The folder's path as the page sent it, "/" (unless it ends in one) and the
// name, as text.
std::string caminho_da_entrada(std::string_view pasta, std::string_view nome);

// Folders first, then by lower-cased name in code point order; equal keys
// keep their order.
void ordenar(std::vector<EntradaDePasta>& entradas);

// The entries of the folder the fence opened, ordered, their paths built on
// `caminho` as the page sent it; the errno when it cannot be listed. A name
// that is not UTF-8 ends its path in its entry form (see ilegivel.hpp), with
// U+FFFD added while another entry of the folder already has that path, so
// no two entries share one.
platform::OuErrno<std::vector<EntradaDePasta>> listar_pasta(const std::string& caminho, const Aberto& aberto);

}  // namespace alcance
