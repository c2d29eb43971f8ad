/*
 * Reads a descriptor into a string whose size doubles as needed, but stops one byte past the
 * ceiling, which is enough to prove the file exceeds it.
 */
#include "platform/leitura_limitada.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

OuErrno<LidoAteOTeto> ler_ate_o_teto(int fd, std::uint64_t esperado, std::uint64_t teto) {
  const std::uint64_t limite = teto + 1;
  // One byte past the expected size, so the end is seen without growing.
  std::size_t capacidade = static_cast<std::size_t>(std::min(limite, esperado + 1));
  std::string bytes;
  bytes.resize(capacidade);
  std::size_t lidos = 0;
  for (;;) {
    if (lidos == capacidade) {
      // With esperado 10 and teto 100 the buffer goes from 11 to 101 bytes; once 101 are read the
      // loop ends and passou_do_teto is set.
      if (capacidade >= limite) break;
      capacidade =
          static_cast<std::size_t>(std::min<std::uint64_t>(limite, std::max<std::uint64_t>(capacidade * 2, 65536)));
      bytes.resize(capacidade);
    }
    const ssize_t n = ::read(fd, bytes.data() + lidos, capacidade - lidos);
    if (n < 0) {
      if (errno == EINTR) continue;
      return falha(errno);
    }
    if (n == 0) break;
    lidos += static_cast<std::size_t>(n);
  }
  bytes.resize(lidos);
  LidoAteOTeto r;
  r.passou_do_teto = lidos > teto;
  r.bytes = std::move(bytes);
  return r;
}

}  // namespace platform
