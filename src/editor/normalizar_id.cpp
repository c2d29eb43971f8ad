#include "editor/normalizar_id.hpp"

namespace editor {

std::string normalizar_id(std::string_view id) {
  if (!id.starts_with('{')) return std::string(id);
  std::string_view resto = id;
  while (resto.starts_with('{')) resto.remove_prefix(1);
  if (resto.size() >= 4 && resto.ends_with("_is1")) resto.remove_suffix(4);
  while (resto.ends_with('}')) resto.remove_suffix(1);
  std::string s = "{";
  s += resto;
  s += '}';
  return s;
}

}  // namespace editor
