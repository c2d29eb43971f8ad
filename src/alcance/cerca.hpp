#pragma once
// The fence: a path that comes from the page is read only when it is one of
// the allowed files or lies inside one of the allowed folders, judged on its
// canonical form (links resolved) so that neither ".." nor a link inside an
// allowed folder leads out of it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alcance/mountinfo.hpp"
#include "alcance/raizes.hpp"

namespace app_lib::alcance {

inline constexpr std::string_view FORA_DAS_RAIZES =
    "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.";
inline constexpr std::string_view REDE_NAO_ABERTA = "Caminho de rede que você não abriu: o Kelvaro não o segue.";

// Nothing when accepted, else the refusal text. A refused path is logged
// once ("[alcance] fora das raízes autorizadas: …").
std::optional<std::string> dentro_das_raizes(std::string_view caminho, RaizesPermitidas& r = RAIZES_PERMITIDAS);

// The canonical form: links resolved, "." and ".." gone. For a path that does
// not (fully) exist, the canonical form of the part that does, followed by
// the rest lexically; the lexical form when the network rule forbids
// touching the path. Resolution stops before it would step onto a share that
// holds no allowed root, even through a link. Never fails.
std::string normalizar(std::string_view caminho, RaizesPermitidas& r = RAIZES_PERMITIDAS);

// A local path: true. A path on a share: true only when an allowed root lies
// on the same share (mount point). "//…", "\\…", /proc, /sys, /dev: false.
bool rede_permitida(std::string_view caminho, RaizesPermitidas& r = RAIZES_PERMITIDAS);

// Where the mount table comes from: /proc/self/mountinfo unless a test gives
// its own text. An empty function restores the real table.
void trocar_fonte_de_montagens(std::function<std::string()> fonte);
std::vector<Montagem> montagens_atuais();

}  // namespace app_lib::alcance
