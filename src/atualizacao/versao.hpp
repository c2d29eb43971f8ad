#pragma once
// Version texts: the release feed's versions read in semantic-version order,
// and the looser version parts the updated notice compares.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atualizacao {

struct VersaoSemantica {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers, in order
  std::string build;             // kept for the written form, never compared
};

// "1.69.0", "1.69.0-beta.2+7", with one leading "v" or "V" accepted. Numbers
// without leading zeros; nothing for any other text.
std::optional<VersaoSemantica> ler_semantica(std::string_view texto);

// The normal written form: major.minor.patch, then "-pre" and "+build" when
// present.
std::string texto_semantico(const VersaoSemantica& v);

// Precedence: negative when a comes before b, zero when equal, positive after.
int comparar(const VersaoSemantica& a, const VersaoSemantica& b);

// The numbers of a version text, loosely: blanks and every leading "v"/"V"
// dropped, cut at the first "-" or "+", split at each "."; each piece gives
// the value of its leading digits (0 when none or when it does not fit).
std::vector<std::uint64_t> partes_da_versao(std::string_view texto);

// Whether `a` is later than `b`, a missing position counting as 0.
bool partes_posteriores(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

}  // namespace atualizacao
