#pragma once
// The host log: one line per event on the standard error stream.
#include <string>
#include <string_view>

namespace platform {

// Writes `linha` and a line end with a single locked write, so lines from
// different threads never interleave. A failed write is ignored.
void log_linha(std::string_view linha);

// Makes outside text (a page's message, a file name) safe inside one log
// line: control characters (C0, DEL, C1) become \n, \r, \t, \xNN or \u{NN};
// the line and paragraph separators (U+2028, U+2029) and the bidirectional
// controls (U+202A-U+202E, U+2066-U+2069) become \u{NNNN}; bytes that are not
// valid UTF-8 become \xNN. Everything else is kept.
std::string escapar_controles(std::string_view texto);

// The line of a page's log call: "[webview:{nivel}] {mensagem}", both texts
// escaped.
std::string linha_webview(std::string_view nivel, std::string_view mensagem);

}  // namespace platform
