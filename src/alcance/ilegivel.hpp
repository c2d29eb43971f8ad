#pragma once
// Names that are not valid UTF-8. The page speaks text, and the host gives it
// such a name with U+FFFD in place of the bytes that are not UTF-8, which no
// longer names the file: two names that differ only in those bytes would even
// give the same text. So the host does not pretend to open them. The folder
// tree lists each as an entry of its own that cannot be opened, and a path
// whose name had its bytes replaced is answered with that, not with "moved".
#include <optional>
#include <string>
#include <string_view>

namespace alcance {

// The reading error's `codigo` for such a name.
inline constexpr std::string_view NOME_ILEGIVEL = "nome_ilegivel";

// True when the bytes of a name are not valid UTF-8.
bool nome_ilegivel(std::string_view nome);

// What a folder entry's path ends in for such a name: its valid parts as they
// are, each invalid sequence as U+FFFD followed by its bytes as "\xNN". It
// holds U+FFFD, so the commands know it for a replaced name; it tells apart
// names that differ only in invalid bytes, which their text does not.
std::string nome_da_entrada_ilegivel(std::string_view nome);

// "The name “{nome}” is not valid UTF-8: Kelvaro cannot open it." in the
// interface language (`pt`: Portuguese).
std::string texto_de_nome_ilegivel(std::string_view nome, bool pt);

// The refusal, in the interface language, for a path from the page that
// names nothing because a name in it is the text of a name that is not
// UTF-8: the first missing name holds U+FFFD and the folder before it holds a
// name that is not UTF-8 whose text (or entry form) it is. Nothing when the
// path holds no U+FFFD (no system call then), exists, or is missing for any
// other reason. Reads the folder only after a caller's fence let the path in.
// For the writing commands, after the fence and before answering that the
// file is gone.
std::optional<std::string> recusa_de_nome_ilegivel(std::string_view caminho);

// The same for a path the fence already found missing with `erro`: only
// ENOENT and ENOTDIR are looked at.
std::optional<std::string> recusa_de_nome_ilegivel(std::string_view caminho, int erro);

}  // namespace alcance
