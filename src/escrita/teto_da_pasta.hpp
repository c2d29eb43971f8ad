#pragma once
// The ceiling of a per-user data folder that grows one file per document
// (marks, drafts): a new file is refused once the folder holds too many files
// or too many bytes, so a runaway page cannot fill the disk through it.
#include <cstdint>
#include <optional>
#include <string>

namespace escrita {

inline constexpr std::uint64_t BYTES_POR_PASTA = 268435456;  // 256 MiB

// Nothing when `arquivo` may be written: it already exists (a rewrite adds no
// file), or the folder cannot be listed, or its files (folders and links not
// counted) plus the new one stay within `maximo` files and 256 MiB. Otherwise
// the refusal: "{} arquivos na pasta (máximo {})" or
// "{} bytes na pasta (máximo {})".
std::optional<std::string> conferir_teto_da_pasta(const std::string& pasta, const std::string& arquivo,
                                                  std::uint64_t tamanho, std::uint64_t maximo);

}  // namespace escrita
