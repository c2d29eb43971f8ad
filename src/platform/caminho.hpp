#pragma once
// Paths as text, compared without the disk: "/" separates, every other byte
// (the backslash included) belongs to a name, and names compare exactly.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "." steps and repeated or trailing slashes gone; ".." removes the name
// before it and never climbs above the root (a relative path loses its
// leading ".."). "" stays "", a relative path stays relative.
std::string normalizar_lexico(std::string_view caminho);

struct Componentes {
  bool absoluto = false;
  std::vector<std::string_view> nomes;  // "." steps and empty names left out
};
Componentes componentes(std::string_view caminho);

bool mesmo_caminho(std::string_view a, std::string_view b);

// True when `pasta`'s names lead `caminho`'s: a folder holds itself, and
// "/notas2" is not inside "/notas".
bool dentro_de(std::string_view caminho, std::string_view pasta);

}  // namespace platform
