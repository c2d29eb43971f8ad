#pragma once
// The page commands of the marks.
#include <vector>

#include "despacho/comando.hpp"

namespace marcas {

// kl_marks_get, kl_marks_save, kl_marks_adopt, kl_marks_clear_all,
// kl_marks_patch, kl_marks_patch_save.
const std::vector<despacho::Comando>& comandos();

}  // namespace marcas
