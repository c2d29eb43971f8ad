#include "platform/memoria.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void devolver_memoria_livre() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
