#pragma once
// The ceiling of a folder of small per-document files (drafts, marks): they
// grow with use, so before a file is added the folder must still hold fewer
// files than its caller's limit and, with the new file, at most 256 MiB.
#include <cstdint>
#include <optional>
#include <string>

namespace escrita {

inline constexpr std::uint64_t TETO_DE_BYTES_DA_PASTA = 268435456;

// Nothing when `alvo` may be written into `pasta` with `novo` bytes, else the
// refusal text. A file that already exists is replaced: it adds no file, and
// its new size counts in place of its old one (one that does not grow always
// passes). A folder that is missing or cannot be listed passes. Only the
// folder's own files count (no subfolders, no links). Answers only, never
// deletes.
std::optional<std::string> conferir_teto_da_pasta(const std::string& pasta, const std::string& alvo,
                                                  std::uint64_t novo, std::uint64_t limite_de_arquivos);

}  // namespace escrita
