#pragma once
// The one way an errno becomes text anywhere in the host.
#include <string>

namespace platform {

// The system's own message for `codigo` ("No such file or directory").
std::string mensagem_do_sistema(int codigo);

// "{message} (os error {code})", the form every system error takes in texts
// the page or the log shows.
std::string texto_do_sistema(int codigo);

}  // namespace platform
