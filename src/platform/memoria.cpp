/*
 * Both functions adjust glibc's malloc for the whole process.
 */
#include "platform/memoria.hpp"

#include <malloc.h>

namespace platform {

void devolver_memoria_livre() { malloc_trim(0); }

void mapear_blocos_grandes() {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace platform
