#pragma once
// The page commands of the reading scope.
#include <vector>

#include "lib/despacho.hpp"

namespace app_lib::alcance {

// kl_read_file, kl_stat, kl_are_dirs, kl_read_dir, kl_search_names,
// kl_pick_files, kl_pick_folder.
const std::vector<Comando>& comandos();

}  // namespace app_lib::alcance
