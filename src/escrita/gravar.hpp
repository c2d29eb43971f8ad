#pragma once
// Saving a tab's text back into its file: the base the tab read is compared
// with the version on disk by content, the text goes out in the file's own
// encoding and line endings, a version the tab never saw is kept as a copy
// before the user overwrites it, and the bytes go through the safe
// replacement. A vanished file is created anew only from the window that
// edits it, and never over anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "escrita/backup.hpp"
#include "escrita/codificar.hpp"
#include "escrita/erro.hpp"
#include "escrita/estado.hpp"
#include "escrita/lugar.hpp"
#include "framework/app.hpp"

namespace escrita {

inline constexpr std::uint64_t TETO_DO_TEXTO = 26214400;

struct BaseEscrita {
  double modified = 0;
  std::uint64_t size = 0;
  std::string hash;
};

struct FormatoAba {
  std::string encoding;
  bool bom = false;
  FimDeLinha eol = FimDeLinha::lf;
};

struct OpcoesEscrita {
  bool aceitar_eol_misto = false;
  bool salvar_como_utf8 = false;
  bool sobrescrever = false;
  std::optional<FormatoAba> recriar;
};

struct ResultadoEscrita {
  double modified = 0;
  std::uint64_t size = 0;
  std::string hash;
  std::optional<std::string> aviso;
};

using Gravacao = std::variant<ResultadoEscrita, ErroEscrita>;

framework::Json json(const ResultadoEscrita& r);

// The save core, on the file's place.
Gravacao gravar_texto(EstadoEscrita& e, const ConfigBackup& config, const Lugar& alvo, std::string_view texto,
                      const BaseEscrita& base, const OpcoesEscrita& opcoes);

// Under the caller's lock of the claims: the kernel's form of the path must
// be its lexical form, and the calling window must be the one editing it.
std::optional<ErroEscrita> conferir_recriacao(const std::map<std::string, std::string>& sessoes,
                                              const std::string& alvo, const std::string& lexico,
                                              const std::string& rotulo);

// Creates the vanished file exclusively, in the tab's format.
Gravacao recriar_arquivo(EstadoEscrita& e, const Lugar& alvo, std::string_view texto, const FormatoAba& formato);

// kl_write_file's blocking part: which file is meant, whether this window
// may write it, then the core or the recreate.
Gravacao salvar(framework::App& app, const std::string& rotulo, const std::string& path, std::string_view texto,
                const BaseEscrita& base, const OpcoesEscrita& opcoes);

}  // namespace escrita
