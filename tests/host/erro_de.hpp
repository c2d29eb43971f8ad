#pragma once
// A step's failure as an optional text, so that one expectation compares
// both "done" and the exact failure.
#include <optional>
#include <string>

#include "platform/resultado.hpp"

inline std::optional<std::string> erro_de(const platform::Feito& feito) {
  if (feito.ok()) return std::nullopt;
  return feito.erro();
}
