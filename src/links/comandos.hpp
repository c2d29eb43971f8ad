#pragma once
// The page commands of a document's links: the linked-file read, images, the
// hand-off to the default app and the reveal in the file manager.
#include <vector>

#include "despacho/comando.hpp"

namespace links {

// kl_read_linked_file, kl_read_image, kl_open_with_system,
// kl_open_current_with_system, kl_reveal_path.
const std::vector<despacho::Comando>& comandos();

// To the window that asked for a reveal, when the fallback (its parent
// folder opened) failed after the command answered: {msg}.
inline constexpr const char* EVENTO_REVELAR_FALHOU = "kl://reveal-failed";

}  // namespace links
