#pragma once
// Reading the arguments of a page call from the JSON text the bridge script
// sends.
#include <string_view>
#include <variant>

#include "framework/app.hpp"
#include "framework/json.hpp"

namespace framework {

// How deep the arguments of one call may nest, the argument object itself
// being level 1. Parsing never recurses, but copying, comparing and writing a
// Json do, once per level, on whatever thread holds it: a bound fixed here,
// where the text first arrives, keeps every later walk far from the end of
// any stack. No command of ours takes more than a few levels.
inline constexpr int PROFUNDIDADE_MAXIMA = 512;

// The arguments, or why they cannot be used. A value nested too deep is
// never built, so nothing of it is copied or freed level by level.
std::variant<Json, ArgumentosIlegiveis> ler_argumentos(std::string_view texto);

}  // namespace framework
