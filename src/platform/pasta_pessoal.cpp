/*
 * Looks up the home folder, trying the environment before the user database.
 */
#include "platform/pasta_pessoal.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

std::optional<std::string> pasta_pessoal() {
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return std::string(h);
  return pasta_pessoal_da_conta();
}

std::optional<std::string> pasta_pessoal_da_conta() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* achado = nullptr;
  // A user without an entry gives a return of 0 and a null achado, so both are tested.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &achado) != 0 || !achado || !achado->pw_dir ||
      achado->pw_dir[0] != '/')
    return std::nullopt;
  // pw_dir points into buf, hence the copy.
  return std::string(achado->pw_dir);
}

}  // namespace platform
