#pragma once
// Drafts and backup copies live only for a while: once per start, in the
// background, drafts last written more than 24 h ago go, and so do backup
// copies beyond the newest 3 of a document or older than 30 days.
#include <cstdint>
#include <optional>
#include <string>

#include "alcance/raizes.hpp"

namespace escrita {

// 30 days in the file system's 100 ns units.
inline constexpr std::int64_t IDADE_DO_BACKUP = 25920000000000;

struct Apagados {
  std::size_t rascunhos = 0;
  std::size_t backups = 0;
};

// The clean-up itself, at the time `agora` (FILETIME). Never fails: a file
// that cannot be deleted is logged and the rest goes on; an absent or
// unlistable folder counts 0.
Apagados aplicar_retencao(const std::optional<std::string>& rascunhos, const std::optional<std::string>& backups,
                          std::int64_t agora);

// Starts the clean-up on the blocking pool and logs its counts; nobody waits
// for it.
void retencao(std::optional<std::string> rascunhos, std::optional<std::string> backups);

// Our own temporary files that a save killed half-way left in the folders
// the roots name (each allowed folder, and the folder of each allowed
// file), not below them: found through the fence, removed when older than a
// minute. How many went.
std::size_t limpar_temporarios_das_raizes(alcance::RaizesPermitidas& raizes);

// The same on the blocking pool; nobody waits for it. `raizes` outlives the
// program's tasks (it is the application's state).
void limpar_temporarios_das_raizes_depois(alcance::RaizesPermitidas& raizes);

}  // namespace escrita
