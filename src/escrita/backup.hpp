#pragma once
// Copies of the bytes a user's file had on disk before the writer replaced
// them: kept when the user overwrote a version the tab had not seen, and for
// the moment a file is written in place. They go into "backup" in the data
// folder (0700, each copy 0600: they hold the user's text), named by the
// file's document key and the time, and only the newest 3 of a file stay.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "escrita/erro.hpp"

namespace escrita {

inline constexpr std::size_t COPIAS_POR_DOCUMENTO = 3;

// What a save knows about copies: where they go (none: the data folder could
// not be found) and whether the file is of a kind that never gets a copy.
struct ConfigBackup {
  std::optional<std::string> pasta;
  bool sensivel = false;
  bool portugues = true;
  // For tests: called half-way through a copy's bytes ("backup_meio").
  std::function<void(std::string_view)> ponto;
};

// <data folder>/backup, not created here.
std::optional<std::string> pasta_de_backup();

// The new copy's path; nothing when no copy is to be made (no folder, a
// sensitive file); the failure when the copy could not be made, in which
// case nothing of it stays.
std::variant<std::optional<std::string>, FalhaDeArquivo> criar_backup(const ConfigBackup& c,
                                                                      const std::string& caminho,
                                                                      std::string_view bytes);

// Deletes the document's copies but the newest 3 (by name), and never
// `poupar`, the copy just made: a clock stepped back would sort it oldest.
std::size_t podar_backups(const std::string& pasta, std::string_view chave, std::string_view poupar = {});

}  // namespace escrita
