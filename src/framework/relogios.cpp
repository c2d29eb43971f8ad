/*
 * Reads the factor that shortens timers and applies it to a period.
 */
#include "framework/relogios.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace framework {

double escala_dos_relogios(bool automacao, const char* valor) {
  if (!automacao || !valor) return 1.0;
  const char* fim = valor + std::strlen(valor);
  double e = 0;
  // from_chars reads the same in every locale: a "0,1" is refused, not misread.
  auto [resto, erro] = std::from_chars(valor, fim, e);
  // The whole text must be consumed, so "0.5x" gives 1.
  if (erro != std::errc() || resto != fim || !std::isfinite(e) || e <= 0 || e > 1) return 1.0;
  return e;
}

std::chrono::milliseconds escalar(std::chrono::milliseconds periodo, double escala) {
  // Rounds to the nearest millisecond: 2000 at 0.1 gives 200, while 3 gives 0 and is raised to 1.
  const auto ms = static_cast<std::chrono::milliseconds::rep>(std::llround(static_cast<double>(periodo.count()) * escala));
  return std::chrono::milliseconds(ms < 1 ? 1 : ms);
}

}  // namespace framework
