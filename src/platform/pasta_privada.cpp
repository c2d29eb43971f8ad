#include "platform/pasta_privada.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descritor.hpp"

namespace platform {

bool preparar_pasta_privada(const std::string& caminho, uid_t dono) {
  // A folder created here is 0700 from its first moment; only one that
  // already existed needs its mode checked.
  if (g_mkdir_with_parents(caminho.c_str(), 0700) != 0) return false;
  const Descritor fd(::open(caminho.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // A link to a folder is the user's own arrangement: used, not changed.
    struct stat st {};
    return ::stat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_uid == dono && (st.st_mode & 07777) != 0700) ::fchmod(fd.get(), 0700);
  return true;
}

}  // namespace platform
