#pragma once
// A path that was named to the program but could not be opened.
#include <string>

namespace janelas {

struct Recusa {
  std::string path;
  std::string reason;  // "badName" when the path is not UTF-8, else "missing"

  bool operator==(const Recusa&) const = default;
};

}  // namespace janelas
