#pragma once
// Drafts: the unsaved text of an edited tab kept on disk, one small JSON file
// per user file in "rascunhos" of the data folder (0700, files 0600), named by
// the file's document key, so the text survives a crash or a forced close and
// is offered again when the file is next opened.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "escrita/erro.hpp"
#include "escrita/estado.hpp"
#include "framework/app.hpp"

namespace escrita {

inline constexpr std::uint64_t RASCUNHOS_NO_MAXIMO = 64;
// 24 h in the file system's 100 ns units.
inline constexpr std::int64_t IDADE_DO_RASCUNHO = 864000000000;

// <data folder>/rascunhos, not created here; none without a data folder.
std::optional<std::string> pasta_de_rascunhos();

// The clock as FILETIME, and whether a file last written at `escrita` is
// more than `idade` old by it (a time in the future never is).
std::int64_t agora_em_filetime();
bool mais_velho_que(const struct timespec& escrita, std::int64_t agora, std::int64_t idade);

// The draft's `path` for a normalised path: its text, or, for a name that is
// not UTF-8, the text with those bytes written as \xNN, so that two such
// names (which share a document key) still tell their drafts apart.
std::string caminho_do_rascunho(std::string_view normalizado);

// The draft file's form: compact JSON, the five members in order.
std::string json_do_rascunho(const Rascunho& r);
framework::Json json(const Rascunho& r);
// A draft file read strictly; nothing when it is not a draft record.
std::optional<Rascunho> ler_json_do_rascunho(std::string_view texto);

// The drafts folder's ceiling for a new draft of `caminho`. A full folder
// gives up its oldest drafts the user discarded (with one log line), never
// one that holds unsaved text; when no discarded draft is left to give up,
// the draft is refused with `rascunhos_cheios`. The caller holds the lock of
// `rascunhos_gravados` when there is a writing state.
std::optional<ErroEscrita> conferir_teto_de_rascunhos(EstadoEscrita* e, const std::string& pasta,
                                                      const std::string& caminho, std::uint64_t tamanho);

// Writes one draft: true when written, false for a sensitive file or for a
// draft that arrived before the one already on disk, else the failure.
std::variant<bool, FalhaDeArquivo> gravar_rascunho(EstadoEscrita* e, const std::string& pasta,
                                                   const std::string& caminho, const Rascunho& r);

// Lets forced closes and quits write pending drafts through this store.
void ligar_rascunhos(EstadoEscrita& e);

// kl_draft_get's work: the draft, or none.
std::variant<std::optional<Rascunho>, ErroEscrita> ler_rascunho(framework::App& app, const std::string& path);

// kl_draft_discard's work.
std::optional<ErroEscrita> descartar_rascunho(framework::App& app, const std::string& path, std::uint64_t ordem);

// kl_draft_save's work.
std::optional<ErroEscrita> salvar_rascunho(framework::App& app, const std::string& rotulo, const std::string& path,
                                           const std::string& texto, const std::string& base_hash, bool descartado,
                                           std::uint64_t ordem);

}  // namespace escrita
