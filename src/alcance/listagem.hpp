#pragma once
// The direct entries of one folder, for the folder tree and the name search.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/json.hpp"

namespace app_lib::alcance {

struct EntradaDePasta {
  std::string name;
  std::string path;
  bool is_dir = false;  // a real folder: never a link, even to a folder

  bool operator==(const EntradaDePasta&) const = default;
};
fw::Json json(const EntradaDePasta& e);

// Calls `cada` with each entry's name (bytes) and whether it is a real
// folder, in the order the system gives them, without "." and ".."; stops
// early when `cada` answers false. The errno when the folder cannot be opened.
std::optional<int> enumerar(const std::string& pasta,
                            const std::function<bool(std::string_view nome, bool pasta)>& cada);

// The folder's path as the page sent it, "/" (unless it ends in one) and the
// name, as text.
std::string caminho_da_entrada(std::string_view pasta, std::string_view nome);

// Folders first, then by lower-cased name in code point order; equal keys
// keep their order.
void ordenar(std::vector<EntradaDePasta>& entradas);

// The entries of a folder, ordered; the errno when it cannot be opened.
std::variant<std::vector<EntradaDePasta>, int> listar_pasta(const std::string& pasta);

}  // namespace app_lib::alcance
