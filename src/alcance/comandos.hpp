#pragma once
// The page commands of the reading scope.
#include <vector>

#include "lib/despacho.hpp"

namespace alcance {

// kl_read_file, kl_stat, kl_are_dirs, kl_read_dir, kl_search_names,
// kl_pick_files, kl_pick_folder.
const std::vector<lib::Comando>& comandos();

}  // namespace alcance
