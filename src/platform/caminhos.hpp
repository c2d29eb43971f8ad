#pragma once
// Joining paths, the one way every part of the host does it.
#include <string>
#include <string_view>

namespace platform {

// `nome` below `pasta`, with exactly the one "/" between them that `pasta`
// does not already end with; an empty `pasta` (the current folder) leaves
// `nome` as it is. Nothing is normalised: ".." and links keep their meaning.
inline std::string juntar_caminho(std::string_view pasta, std::string_view nome) {
  std::string s(pasta);
  if (!s.empty() && s.back() != '/') s += '/';
  s += nome;
  return s;
}

}  // namespace platform
