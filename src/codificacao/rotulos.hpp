#pragma once
// The Encoding Standard's label lookup.
#include <optional>
#include <string_view>

#include "codificacao/codificacoes.hpp"

namespace codificacao {

// The encoding a label names: ASCII white space (TAB, LF, FF, CR, SPACE) around
// the label is ignored and ASCII letters compare without case; anything else
// must match one of the standard's labels exactly. Labels the standard keeps
// away from their old meaning (iso-2022-kr, hz-gb-2312 …) answer
// Codificacao::replacement; "iso-8859-1" and "ascii" answer windows-1252.
std::optional<Codificacao> procurar_rotulo(std::string_view rotulo);

}  // namespace codificacao
