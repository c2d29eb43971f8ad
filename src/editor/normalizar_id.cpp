/*
 * Reduces the brace-style spellings of an id to one form, so that plain string comparison works.
 */
#include "editor/normalizar_id.hpp"

namespace editor {

std::string normalizar_id(std::string_view id) {
  if (!id.starts_with('{')) return std::string(id);
  std::string_view resto = id;
  while (resto.starts_with('{')) resto.remove_prefix(1);
  // Installers write the suffix in either case.
  if (resto.size() >= 4) {
    const std::string_view fim = resto.substr(resto.size() - 4);
    // Must precede the brace trimming, which the suffix would block: "{{AB}_is1" becomes "{AB}".
    if (fim[0] == '_' && (fim[1] | 0x20) == 'i' && (fim[2] | 0x20) == 's' && fim[3] == '1') resto.remove_suffix(4);
  }
  while (resto.ends_with('}')) resto.remove_suffix(1);
  std::string s = "{";
  s += resto;
  s += '}';
  return s;
}

}  // namespace editor
