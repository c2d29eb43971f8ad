/*
 * Ends the process, logging the type's name, when required state was never registered, and checks
 * event names byte by byte.
 */
#include "framework/app.hpp"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/log.hpp"

namespace framework {

void App::estado_ausente(const std::type_info& tipo) {
  int status = 0;
  // Null when the name cannot be decoded, hence the raw fallback; the buffer comes from malloc, so
  // free() releases it.
  char* legivel = abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &status);
  platform::log_linha(std::string("[framework] estado não registrado: ") + (legivel ? legivel : tipo.name()));
  std::free(legivel);
  std::abort();
}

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
