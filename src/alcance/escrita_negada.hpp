#pragma once
// Files the program never writes, whatever the user unlocks: shell start-up
// files, tool configurations that run code, credentials, what the desktop
// starts at login, and the inside of version-control and tool folders. A
// document able to drive the editor must not reach them, under any name:
// matching is on normalised paths and also catches links and hard links.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alcance/raizes.hpp"

namespace alcance {

// Relative to the home folder, "/" between names; compared without regard
// to case.
extern const std::array<std::string_view, 36> ARQUIVOS_DO_HOME;
extern const std::array<std::string_view, 27> PASTAS_DO_HOME;
// Denied at any depth.
extern const std::array<std::string_view, 4> NOMES_EM_QUALQUER_NIVEL;

// How many entries of one denied folder the hard-link search lists, and how
// deep it goes below it.
inline constexpr int ENTRADAS_POR_PASTA_NEGADA = 512;
inline constexpr int NIVEIS_ABAIXO_DA_PASTA_NEGADA = 3;

// $HOME when it is an absolute path, else the user's entry in the password
// database; normalised. Read afresh at every call.
std::optional<std::string> pasta_pessoal(alcance::RaizesPermitidas& r);

// The form in which one component is compared: lower-cased; a name also cut
// at its first ":" and without trailing dots and blanks, so that file systems
// that ignore case, trailing dots or stream names cannot hide a denied name.
std::string chave_do_componente(std::string_view componente);

// A table entry split at "/", each part lower-cased.
std::vector<std::string> partes_do_padrao(std::string_view entrada);

// The keys of `caminho`'s components below `base`, or nothing when `caminho`
// is not `base` or below it. The root counts as a component.
std::optional<std::vector<std::string>> relativo_a(std::string_view caminho, std::string_view base);

// True when the path is denied. Never fails: a rule that cannot be checked
// does not deny.
bool escrita_negada(std::string_view caminho, alcance::RaizesPermitidas& r);

// The list as the preferences show it: "~/{}", "~/{}/**", "**/{}/**".
std::vector<std::string> padroes_negados();

}  // namespace alcance
