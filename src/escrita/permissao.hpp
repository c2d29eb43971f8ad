#pragma once
// The gate into edit mode: whether a file may be edited at all, the user's
// permission for a file or its project folder until the program exits, and
// which window edits which file (its edit claim).
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "escrita/erro.hpp"
#include "escrita/estado.hpp"
#include "framework/app.hpp"

namespace escrita {

// What one permission unlocks: a folder, or the file itself.
struct AlvoDesbloqueio {
  std::string caminho;
  bool arquivo = false;
};

// The edit preference, off without a preferences state.
bool edicao_habilitada(framework::App& app);

// The refusal of an edit begun on a folder, in the interface's language.
inline constexpr std::string_view E_UMA_PASTA = "é uma pasta, não um arquivo";
inline constexpr std::string_view E_UMA_PASTA_EN = "it is a folder, not a file";

// Whether an unlocked entry is the path or holds it. An entry that is the
// home folder or holds it unlocks nothing, however it got there.
bool esta_desbloqueado(EstadoEscrita& e, std::string_view caminho, alcance::RaizesPermitidas& r);

// Records an unlock of a file or folder until the program exits: false, and
// nothing recorded, for the home folder ($HOME or the account's) or a folder
// that holds it.
bool desbloquear(EstadoEscrita& e, const std::string& caminho, alcance::RaizesPermitidas& r);

// The may-write decision every write repeats, on the file's canonical path:
// `caminho_negado`, `edicao_desligada`, `nao_desbloqueado`, or nothing.
std::optional<ErroEscrita> conferir_permissao(framework::App& app, EstadoEscrita* e, const std::string& caminho);

// Whether a folder the page proposes may stand as the project folder of a
// path: it holds the path and is an allowed folder or the path's repository.
bool raiz_do_front_aceita(std::string_view caminho, std::string_view pasta, alcance::RaizesPermitidas& r);

// The deeper of the page's folder and the repository root, never the home
// folder or one that holds it; the file itself when neither remains.
AlvoDesbloqueio alvo_do_desbloqueio(const std::string& arquivo, const std::optional<std::string>& proposta,
                                    alcance::RaizesPermitidas& r);

// The question's four texts.
framework::Pergunta pergunta_de_desbloqueio(bool preferencia_desligada, const AlvoDesbloqueio& alvo, bool portugues);

// kl_edit_begin's work: null, or the refusal.
std::optional<ErroEscrita> comecar_edicao(framework::App& app, const std::string& rotulo, const std::string& caminho,
                                          const std::optional<std::string>& raiz);

// kl_edit_end's work: drops the window's claim on the file, if it holds one.
void terminar_edicao(framework::App& app, const std::string& rotulo, const std::string& caminho);

// The label of another window that edits the file, if any.
std::optional<std::string> outra_janela_editando(EstadoEscrita& e, const std::string& caminho, const std::string& rotulo);

}  // namespace escrita
