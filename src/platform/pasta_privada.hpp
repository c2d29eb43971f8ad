#pragma once
// A folder only its owner may enter: the per-user data folder holds the
// preferences, the allowed roots and the web view's storage.
#include <string>
#include <sys/types.h>

namespace platform {

// Creates `caminho` with mode 0700 (missing parents too, 0700 as the XDG
// rules ask). An existing folder owned by `dono` gets mode 0700 if it had
// another; the change goes through a descriptor opened without following a
// link, so it touches that folder alone. A symbolic link in its place, a
// folder of someone else or something that is not a folder is left as it is.
// Answers false when the folder does not exist afterwards.
bool preparar_pasta_privada(const std::string& caminho, uid_t dono);

}  // namespace platform
