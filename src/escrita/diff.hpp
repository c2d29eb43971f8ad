#pragma once
// The differences between the file on disk and the editor's text, as a
// unified diff the page shows in a tab of its own.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace escrita {

inline constexpr std::chrono::seconds TEMPO_DA_COMPARACAO{2};
inline constexpr std::size_t LINHAS_DE_CONTEXTO = 3;

using Relogio = std::function<std::chrono::steady_clock::time_point()>;

// "--- disco" / "+++ editor" (in the interface language) and hunks with 3 lines of context, or "" when the
// texts are equal. Lines are compared exactly, breaks included (the caller
// brings both to LF). Once `limite` has passed by `relogio`, every region not
// yet divided is reported whole between its common first and last lines:
// coarser, never wrong.
std::string diff_unificado(std::string_view disco, std::string_view editor, const Relogio& relogio,
                           std::chrono::steady_clock::duration limite = TEMPO_DA_COMPARACAO);

}  // namespace escrita
