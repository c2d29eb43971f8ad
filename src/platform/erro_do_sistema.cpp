#include "platform/erro_do_sistema.hpp"

#include <cstring>

namespace platform {

std::string mensagem_do_sistema(int codigo) {
  char buf[256];
  // The GNU strerror_r answers a pointer that need not be `buf`; unlike
  // strerror it is safe from any thread.
  return ::strerror_r(codigo, buf, sizeof buf);
}

std::string texto_do_sistema(int codigo) {
  return mensagem_do_sistema(codigo) + " (os error " + std::to_string(codigo) + ")";
}

}  // namespace platform
