/*
 * Maps an editor family to the argument list that opens one file at one line. The colon test comes
 * first and can end the call with nothing; after it a single switch builds the list, and a family
 * without a line syntax falls through to the bare path. No state is kept and the disk is not
 * touched.
 */
#include "editor/linha.hpp"

#include <string_view>

namespace editor {

namespace {

// The last name of the path, trailing slashes aside; "" for a root or "..".
std::string_view nome_final(std::string_view caminho) {
  while (caminho.size() > 1 && caminho.ends_with('/')) caminho.remove_suffix(1);
  // "/a/b.c/" gives "b.c"; a path without a slash is returned whole.
  const auto p = caminho.rfind('/');
  std::string_view nome = p == std::string_view::npos ? caminho : caminho.substr(p + 1);
  if (nome == ".." || nome == "." || nome == "/") return {};
  return nome;
}

}  // namespace

std::optional<std::vector<std::string>> argumentos_na_linha(FamiliaEditor familia, const std::string& caminho,
                                                            std::uint32_t linha,
                                                            const std::optional<std::string>& raiz) {
  using F = FamiliaEditor;
  // Only the last name is tested: "/x/a:b.c" yields nothing, while "/a:b/c.txt" goes on.
  if ((familia == F::VsCode || familia == F::Zed || familia == F::Sublime) &&
      nome_final(caminho).find(':') != std::string_view::npos)
    return std::nullopt;
  const std::string L = std::to_string(linha == 0 ? 1u : linha);
  const std::string P = caminho;
  switch (familia) {
    case F::VsCode:
      // The folder comes last: "-g", "/p/a.c:12:1", "/p". Without one, "-r" asks for a window
      // already open.
      if (raiz) return std::vector<std::string>{"-g", P + ":" + L + ":1", *raiz};
      return std::vector<std::string>{"-r", "-g", P + ":" + L + ":1"};
    case F::JetBrains:
    case F::CotEditor:
    case F::Mousepad:
    case F::Geany:
    case F::Xcode:
      return std::vector<std::string>{familia == F::Xcode ? "-l" : "--line", L, P};
    case F::Zed:
      return std::vector<std::string>{P + ":" + L + ":1"};
    case F::Sublime:
      // "--" ends the options, so what follows is read as a file.
      return std::vector<std::string>{"--", P + ":" + L};
    case F::BbEdit:
      return std::vector<std::string>{"+" + L, "--", P};
    case F::Nova:
      return std::vector<std::string>{P, "-l", L};
    case F::TextMate:
      return std::vector<std::string>{"-l", L + ":1", P};
    case F::NotepadPlusPlus:
      return std::vector<std::string>{"-n" + L, P};
    case F::Kate:
      return std::vector<std::string>{"-l", L, "-c", "1", P};
    case F::Gedit:
    case F::GnomeTextEditor:
      return std::vector<std::string>{P, "+" + L + ":1"};
    case F::Pluma:
      // "+N" goes to the file that follows it, and takes no column.
      return std::vector<std::string>{"+" + L, P};
    case F::SemLinha:
      break;
  }
  return std::vector<std::string>{P};
}

}  // namespace editor
