#pragma once
// The page commands of the writing state and of the close and quit handshake.
#include <vector>

#include "lib/despacho.hpp"

namespace app_lib::escrita {

// kl_set_dirty, kl_close_ack, kl_close_confirmed, kl_quit_confirmed.
const std::vector<Comando>& comandos();

}  // namespace app_lib::escrita
