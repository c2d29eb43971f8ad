#pragma once
// Reading an opened file up to a ceiling: a file can be larger than its
// reader ever expects (a sparse file of gigabytes costs its owner no disk),
// so no reader asks for more than the ceiling and one byte.
#include <cstdint>
#include <string>

#include "platform/resultado.hpp"

namespace platform {

struct LidoAteOTeto {
  std::string bytes;
  bool passou_do_teto = false;  // more than `teto` bytes were there
};

// The bytes of `fd` from where it stands: at most `teto` + 1 of them, so a
// file that grew after its size was taken costs no more than that. The buffer
// starts at `esperado` + 1 bytes (the size the caller was told, 0 for a file
// of the kernel's, whose size says nothing) and grows as the bytes come. The
// errno of a failure.
OuErrno<LidoAteOTeto> ler_ate_o_teto(int fd, std::uint64_t esperado, std::uint64_t teto);

}  // namespace platform
