#pragma once
// Putting new bytes into a user's existing file, never over a version the
// caller did not compare: a temporary file in the same folder, flushed, given
// the file's mode, owner and extended attributes and renamed over it in one
// step. Where a rename would break something (hard links, an owner or an
// attribute that cannot be kept) or cannot be done (a folder that allows no
// new files), the file is written in place behind a copy of its old bytes,
// removed again once the write landed.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "escrita/backup.hpp"
#include "escrita/erro.hpp"
#include "escrita/leitura_com_prazo.hpp"
#include "escrita/lugar.hpp"

namespace escrita {

enum class ComoGravou {
  normal,     // renamed over the file, or written in place behind a copy
  sem_pasta,  // written in place because the folder allows no new file
};

using Substituicao = std::variant<ComoGravou, ErroEscrita>;

// One replacement: the identity of `lido` must still be the file's. Our own
// temporary files that a killed save left beside it go first.
Substituicao gravar_com_seguranca(const Ganchos& g, const Lugar& alvo, std::string_view novos, const ArquivoLido& lido,
                                  const ConfigBackup& config, std::string_view bytes_do_disco,
                                  const std::optional<std::string>& copia_feita);

// The same, reading again (at most twice) when only the file's metadata
// changed and its content is still the one compared. `hash_do_disco`, when
// the caller has it, spares hashing the disk bytes again.
Substituicao gravar_com_releitura(const Ganchos& g, const Lugar& alvo, std::string_view novos, const ArquivoLido& lido,
                                  const ConfigBackup& config, std::string_view bytes_do_disco,
                                  const std::optional<std::string>& copia_feita,
                                  std::optional<std::string> hash_do_disco = std::nullopt);

struct GravadoSobre {
  ComoGravou como = ComoGravou::normal;
  std::optional<std::string> copia;  // the replaced version, kept
};

// Save-as over a file that exists: the replaced version is kept as a copy
// first (none for a sensitive file or without a backups folder).
std::variant<GravadoSobre, ErroEscrita> gravar_sobre_arquivo(const Ganchos& g, const ConfigBackup& config,
                                                             const Lugar& alvo, std::string_view novos);

// A file that does not exist yet, created exclusively: nothing is ever
// overwritten. A file created but not fully written is deleted again.
std::optional<FalhaDeArquivo> gravar_arquivo_novo(const Ganchos& g, const Lugar& alvo, std::string_view novos);

}  // namespace escrita
