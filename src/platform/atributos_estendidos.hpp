#pragma once
// A file's extended attributes (notes, access lists, security labels, file
// capabilities), read and written through open descriptors only. A value is
// bytes and may hold NUL.
#include <string>
#include <vector>

#include "platform/resultado.hpp"

namespace platform {

struct AtributoEstendido {
  std::string nome;
  std::string valor;

  bool operator==(const AtributoEstendido&) const = default;
};

// Every attribute of the open file `fd` that this process may see, in the
// file system's order. A file system that keeps none has none. The kernel
// refuses O_PATH descriptors here. The errno of a failure.
OuErrno<std::vector<AtributoEstendido>> atributos_estendidos(int fd);

// Creates or replaces one attribute of the open file `fd`. 0, or the errno.
int definir_atributo_estendido(int fd, const AtributoEstendido& atributo);

}  // namespace platform
