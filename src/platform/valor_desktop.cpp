/*
 * Undoes the backslash escapes of a value in one left-to-right pass.
 */
#include "platform/valor_desktop.hpp"

namespace platform {

std::string desescapar_valor_desktop(std::string_view v) {
  std::string r;
  r.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      r += v[i];
      continue;
    }
    // Both bytes of a pair are consumed, so `\\n` yields a backslash and an n, not a line break.
    switch (v[++i]) {
      case 's': r += ' '; break;
      case 'n': r += '\n'; break;
      case 't': r += '\t'; break;
      case 'r': r += '\r'; break;
      case '\\': r += '\\'; break;
      default:
        r += '\\';
        r += v[i];
    }
  }
  return r;
}

}  // namespace platform
