#pragma once
// The page commands of the reading scope.
#include <vector>

#include "despacho/comando.hpp"

namespace alcance {

// kl_read_file, kl_stat, kl_are_dirs, kl_read_dir, kl_search_names,
// kl_pick_files, kl_pick_folder.
const std::vector<despacho::Comando>& comandos();

}  // namespace alcance
