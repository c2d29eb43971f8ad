#include "framework/app.hpp"

namespace framework {

bool nome_de_evento_valido(std::string_view nome) {
  if (nome.empty()) return false;
  for (unsigned char c : nome) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace framework
