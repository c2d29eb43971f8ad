#pragma once
// Recognising one file across time and names. The identity read from the
// descriptor a file was read through is compared with the one of the file
// about to be written, so a file changed, replaced or moved over in between
// is never overwritten. The file-id text names a file whatever its path (the
// marks store keeps it, so its form never changes).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/identidade.hpp"

namespace escrita {

using IdentidadeLida = platform::Identidade;

// "IdentidadeLida { tamanho: 3, escrita: …, criacao: …, volume: …, indice: …, ligacoes: 1 }", for log lines.
std::string texto_da_identidade(const IdentidadeLida& id);

// "vol:%016x/idx:%016x".
std::string texto_do_id(std::uint64_t volume, std::uint64_t indice);

struct IdDoArquivo {
  std::string texto;
  std::uint32_t ligacoes = 0;
};

// By path, links followed; nothing for a folder, a missing path or any failure.
std::optional<IdDoArquivo> ler_identidade(const std::string& caminho);

}  // namespace escrita
