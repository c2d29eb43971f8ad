#pragma once
// The fence: a path that comes from the page is read only when it is one of
// the allowed files or lies inside one of the allowed folders, judged on its
// canonical form (links resolved) so that neither ".." nor a link inside an
// allowed folder leads out of it.
//
// Judging a path and then using it by name would leave a gap in which the
// name can be made to point elsewhere. So the fence opens what it judges: the
// path is walked one name at a time from "/", each link followed by the walk
// itself, and the verdict is taken on the canonical path of the descriptor
// the walk ends on. That descriptor is what the caller then reads, stats or
// lists.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "alcance/mountinfo.hpp"
#include "alcance/raizes.hpp"
#include "alcance/textos.hpp"
#include "platform/arquivo_regular.hpp"

namespace alcance {

// What a path led to, held open without being read, and the canonical path
// of that very descriptor.
struct Aberto {
  platform::ArquivoAberto arquivo;
  std::string canonico;
};

// Outside the fence: the refusal text (FORA_DAS_RAIZES or REDE_NAO_ABERTA).
struct Recusado {
  std::string texto;
};

// Inside the fence, but nothing there to open: the errno (ENOENT, ENOTDIR
// for a name below a file, ELOOP for a loop of links that never leaves the
// allowed roots).
struct Inalcancavel {
  int erro = 0;
};

using NaCerca = std::variant<Aberto, Recusado, Inalcancavel>;

// The fence test and the open, in one step. A text holding NUL is refused
// before anything else. A refused path is logged once ("[alcance] fora das
// raízes autorizadas: …").
NaCerca abrir_na_cerca(std::string_view caminho, RaizesPermitidas& r);

// Where a writer puts a file: the folder that holds it, opened by the fence's
// own walk and kept open, the file's name in that folder, and the file's
// canonical path, judged inside the roots. A writer then reads, compares,
// creates, renames and removes only relative to that folder, so a name on
// the way swapped for a link afterwards cannot send any step elsewhere.
struct LugarAberto {
  platform::Descritor pasta;  // O_PATH
  std::string nome;
  std::string canonico;
  bool existe = false;  // false: the file is missing and may be created there
};

using LugarNaCerca = std::variant<LugarAberto, Recusado, Inalcancavel>;

// The file `caminho` leads to (a link at its end followed, so the place is
// the file's own folder). A folder is Inalcancavel{EISDIR}. With `criar`, a
// missing file is placed in its lexical parent folder when that folder
// exists and the file's canonical path would lie inside the roots.
LugarNaCerca abrir_lugar_na_cerca(std::string_view caminho, RaizesPermitidas& r, bool criar);

// The verdict alone: nothing when accepted (a missing path inside a root
// too), else the refusal text.
std::optional<std::string> dentro_das_raizes(std::string_view caminho, RaizesPermitidas& r);

// Not opened, outside any verdict of the fence: the path leads onto a share
// that holds no allowed root (or somewhere never touched), or the errno.
struct SemAcesso {
  bool rede = false;
  int erro = 0;
};

// The same walk under the network rule only, for a rule that judges against
// a place of its own (a document's links) on the canonical path answered.
std::variant<Aberto, SemAcesso> abrir_caminho(std::string_view caminho, RaizesPermitidas& r);

// The canonical form: links resolved, "." and ".." gone. For a path that does
// not (fully) exist, the canonical form of the part that does, followed by
// the rest lexically; the lexical form when the network rule forbids
// touching the path. Resolution stops before it would step onto a share that
// holds no allowed root, even through a link. Never fails.
std::string normalizar(std::string_view caminho, RaizesPermitidas& r);

// A local path: true. A path on a share: true only when an allowed root lies
// on the same share (mount point). "//…", "\\…", /proc, /sys, /dev: false.
bool rede_permitida(std::string_view caminho, RaizesPermitidas& r);

// The mount table the fence judges by: the roots' own source, else
// /proc/self/mountinfo.
std::vector<Montagem> montagens_atuais(const RaizesPermitidas& r);

}  // namespace alcance
