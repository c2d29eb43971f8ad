#include "platform/renomear.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int renomear_sem_substituir(const std::string& de, const std::string& para) {
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int erro = errno;
  if (erro != EINVAL && erro != ENOSYS) return erro;
  return renomear_por_link_sem_substituir(de, para);
}

int renomear_por_link_sem_substituir(const std::string& de, const std::string& para) {
  // linkat refuses an existing name as atomically as the flag would; without
  // AT_SYMLINK_FOLLOW a link gets a second name, not its target.
  if (::linkat(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), 0) != 0) return errno;
  if (::unlink(de.c_str()) != 0) {
    const int e = errno;
    ::unlink(para.c_str());
    return e;
  }
  return 0;
}

}  // namespace platform
