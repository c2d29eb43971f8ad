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

void mapear_blocos_grandes() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace platform
