#pragma once
// Several windows save their own copies of one file's marks; a save is merged
// into what is stored, mark by mark, so that it neither loses what another
// window added nor brings back what another window deleted.
#include <cstddef>

#include "marcas/documento.hpp"

namespace marcas {

inline constexpr std::size_t MAXIMO_DE_REMOCOES = 500;

// `base` is what is stored, `chegando` what is being saved. Marks are matched
// by id, the later `updated` wins (the incoming one on a tie); a tombstone
// removes a mark not updated after it. Every field but the marks and the
// tombstones comes from `chegando`. Times compare as plain text, which for
// the page's fixed stamp form is their order in time.
MarksDoc fundir(MarksDoc base, MarksDoc chegando);

}  // namespace marcas
