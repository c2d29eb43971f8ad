/*
 * Asks statx about one file and turns the answer into an Identidade. The three public functions
 * differ only in the folder, path and flags they hand to pedir, which makes the call and converts
 * both times through filetime.
 */
#include "platform/identidade.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace platform {
namespace {

constexpr std::uint64_t FILETIME_EM_1970 = 116444736000000000ULL;

std::uint64_t filetime(const struct statx_timestamp& t) {
  const std::int64_t s = t.tv_sec;
  // Before 1601 the sum below would be negative and wrap round as unsigned. Second 1 of 1970 with
  // 250 ns gives 116444736010000002.
  if (s < -11644473600LL) return 0;
  return static_cast<std::uint64_t>(s + 11644473600LL) * 10000000ULL + t.tv_nsec / 100;
}

OuErrno<Identidade> pedir(int pasta, const char* caminho, int flags) {
  struct statx sx {};
  const unsigned mascara = STATX_SIZE | STATX_MTIME | STATX_INO | STATX_NLINK | STATX_BTIME;
  if (::statx(pasta, caminho, flags, mascara, &sx) != 0) return falha(errno);
  Identidade id;
  id.tamanho = sx.stx_size;
  id.escrita = filetime(sx.stx_mtime);
  // The mask passed in is only a request; stx_mask says what was filled in. Unchecked, a missing
  // birth time would read as 1970.
  id.criacao = (sx.stx_mask & STATX_BTIME) ? filetime(sx.stx_btime) : 0;
  id.volume = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  id.indice = sx.stx_ino;
  id.ligacoes = sx.stx_nlink;
  return id;
}

static_assert(FILETIME_EM_1970 == 11644473600ULL * 10000000ULL);

}  // namespace

OuErrno<Identidade> identidade_do_descritor(int fd) {
  return pedir(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT);
}

OuErrno<Identidade> identidade_na_pasta(int pasta, const char* nome) {
  return pedir(pasta, nome, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT);
}

OuErrno<Identidade> identidade_do_caminho(const char* caminho, bool seguir) {
  return pedir(AT_FDCWD, caminho, (seguir ? 0 : AT_SYMLINK_NOFOLLOW) | AT_STATX_SYNC_AS_STAT);
}

}  // namespace platform
