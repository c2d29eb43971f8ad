#pragma once
// Desktop entries (the freedesktop.org format) of editor programs: what is
// needed to start the program one describes, and to tell whether it is an
// editor worth listing. Pure text and path rules; the caller reads the file.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace editor {

struct EntradaDesktop {
  std::string nome;               // Name, unescaped; never empty
  std::vector<std::string> args;  // the Exec words, program first, without an env prefix
  // One per word of `args`: the field-code letter, or '\0' for a plain word
  // (always '\0' for the program).
  std::vector<char> codigos;
  std::vector<std::pair<std::string, std::string>> env;  // the env prefix's assignments
  std::optional<std::string> try_exec;
  std::optional<std::string> tipo;  // Type, as written
  std::vector<std::string> categorias;
  bool terminal = false;
  bool no_display = false;
  bool flatpak = false;
  bool url_handler = false;
};

// Nothing when the text is not an entry that can be launched: no
// "[Desktop Entry]" group, Hidden, a Type other than Application, no Name,
// no Exec, or an Exec line that cannot be split or names no program.
std::optional<EntradaDesktop> ler_entrada_desktop(std::string_view texto);

// The program an Exec word names: an absolute path as it is, a bare name
// looked up in the fixed program folders (never $PATH, which a launcher's
// environment may not share with the user's session), and only when `aceita`
// says so. A word with a slash that is not absolute gives nothing.
std::optional<std::string> achar_programa(std::string_view palavra,
                                          const std::function<bool(const std::string&)>& aceita);

// The folders a bare program name is looked up in, in order.
inline constexpr std::string_view PASTAS_DE_PROGRAMAS[] = {
    "/usr/local/bin", "/usr/bin", "/bin", "/snap/bin", "/var/lib/snapd/snap/bin", "/usr/games"};

// An existing file that is not a folder (links followed).
bool arquivo_existente(const std::string& caminho);

}  // namespace editor
