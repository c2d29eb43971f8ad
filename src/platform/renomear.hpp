#pragma once
// Renaming a file to a name that must not exist yet.
#include <string>

namespace platform {

// Renames `de` to `para` in one step, failing with EEXIST instead of
// replacing a file already called `para`. A link is moved as the link itself.
// Answers 0, or the errno of the failure.
int renomear_sem_substituir(const std::string& de, const std::string& para);

// The same through a hard link and the removal of the old name: what the
// above falls back to on file systems without RENAME_NOREPLACE (older
// network ones, many FUSE). Briefly both names exist.
int renomear_por_link_sem_substituir(const std::string& de, const std::string& para);

}  // namespace platform
