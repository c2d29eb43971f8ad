#pragma once
// Which programs the host agrees to start as the user's editor, and the
// recognition of an editor installation from what its installer left on
// disk. Blocking file-system work; nothing is written or logged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/entrada_desktop.hpp"
#include "editor/registros.hpp"

namespace editor {

// Script and shortcut files are refused whatever their permissions: a
// document that could plant one must not get it started.
std::optional<ErroEditor> recusar_extensao(const std::string& caminho);

// True when the path lies in one of `pastas` (folders any program writes
// to), as written or with its links resolved; an empty folder never
// matches.
bool em_pasta_gravavel(const std::string& caminho, const std::vector<std::string>& pastas);

// Whether a word of a command line or a variable's value names, anywhere in
// it, a path into one of `pastas`: after an option's letters ("-r/tmp/x.rb"),
// as a word of its own inside a longer value ("--require /tmp/x.js"), after
// "=", ":" or the like, inside a URI or a shell line. A path starts at the
// first "/" of each stretch between white space and such signs, or at a
// leading "~"; "$NAME" and "${NAME}" count as what this process's environment
// holds for them. It runs to the next sign a file name seldom holds, white
// space included in it, and is judged as em_pasta_gravavel judges.
bool menciona_pasta_gravavel(std::string_view valor, const std::vector<std::string>& pastas);

// Whether any word of a desktop entry's Exec line (the program and every
// argument; field codes aside) names a path into one of `pastas`: a safe
// program handed a script from a temporary folder runs that script.
bool entrada_menciona_pasta_gravavel(const EntradaDesktop& e, const std::vector<std::string>& pastas);

// The temporary folders, the user's downloads and public folders.
std::vector<std::string> pastas_gravaveis_do_sistema();

// "custom:" and the first 8 hex digits of the SHA-256 of the path's bytes.
std::string id_custom(const std::string& caminho);

struct ProdutoJson {
  std::string name_short, application_name;
  std::optional<std::string> name_long, version, url_protocol, user_app_id;
};
std::optional<ProdutoJson> ler_product_json(const std::string& caminho);

// "1.5.2-beta" → 1, 5, 2: the leading digits of each piece split at "." and
// "-", up to the first piece without one.
std::vector<std::uint64_t> numeros_da_versao(std::string_view texto);

// The installer layouts of a registry of programs: an installation folder
// holding resources/app/product.json and "<name>.exe"; a JetBrains folder
// with product-info.json; Notepad++'s folder.
std::optional<EditorDetectado> identificar_vs_code(const std::string& pasta,
                                                   const std::optional<std::string>& programa,
                                                   const std::vector<std::string>& gravaveis);
std::optional<EditorDetectado> identificar_jetbrains(const std::string& pasta,
                                                     const std::optional<std::string>& nome_reserva,
                                                     const std::optional<std::string>& versao_reserva,
                                                     const std::vector<std::string>& gravaveis);
std::optional<EditorDetectado> identificar_notepad_plus_plus(const std::string& pasta,
                                                             const std::vector<std::string>& gravaveis);

// A program as installed on Linux: product.json or product-info.json in its
// folder or, for a program in a "bin" folder, in the folder above; else the
// family its file name is known by. `programa` is canonical; `palavra` is
// the name the user or an entry called it by (a link's own name counts).
struct Identificacao {
  std::string id;
  std::string nome;
  std::optional<std::string> versao;
  FamiliaEditor familia = FamiliaEditor::SemLinha;
  std::optional<std::string> url_scheme;
};
std::optional<Identificacao> identificar_no_linux(const std::string& programa, std::string_view palavra);

// The family a program's base name stands for ("code" → vs_code); nothing
// for a name the table does not hold.
std::optional<FamiliaEditor> familia_pelo_programa(std::string_view nome);

// A desktop entry found at `caminho`, whose file id (its path below the
// applications folder, "/" as "-") is `id_do_arquivo`, as a detected editor
// whose program is the entry itself; nothing when its program is missing.
std::optional<EditorDetectado> identificar_entrada(const std::string& caminho, std::string_view id_do_arquivo,
                                                   const EntradaDesktop& entrada);

// A program the user picked by hand (canonical path): an executable regular
// file or a desktop entry, outside the folders anyone writes to. Its id is
// always id_custom of the path.
std::variant<EditorEscolhido, ErroEditor> validar_programa(const std::string& caminho,
                                                           const std::vector<std::string>& gravaveis);

// The program an entry starts, as the launch finds it, its links resolved;
// nothing when it is not there.
std::optional<std::string> programa_da_entrada(const EntradaDesktop& e);

// The program that runs when `caminho` is launched: the entry's program for
// a desktop entry, else the file itself, links resolved.
std::optional<std::string> programa_que_roda(const std::string& caminho);

// The desktop entry at `caminho`, read and accepted; nothing otherwise.
std::optional<EntradaDesktop> ler_arquivo_desktop(const std::string& caminho);

bool extensao_desktop(std::string_view caminho);

// Links resolved, "." and ".." gone; nothing when the path does not exist.
std::optional<std::string> canonico(const std::string& caminho);

}  // namespace editor
