#pragma once
// The page commands of the writing state and of the close and quit handshake.
#include <vector>

#include "despacho/comando.hpp"

namespace escrita {

// kl_set_dirty, kl_close_ack, kl_close_cancelled, kl_close_confirmed,
// kl_quit_confirmed, kl_edit_begin, kl_edit_end, kl_write_file, kl_draft_get,
// kl_draft_discard, kl_draft_save, kl_diff, kl_write_file_as.
const std::vector<despacho::Comando>& comandos();

}  // namespace escrita
