#pragma once
// Under automation a test may shorten the program's watchdogs and polls, so
// that a check that something does NOT happen can wait many periods of the
// timer it watches and still end quickly. A normal run never reads it.
#include <chrono>
#include <string_view>

namespace framework {

// A factor in (0, 1], written as a decimal number ("0.1").
inline constexpr std::string_view VARIAVEL_DA_ESCALA = "KELVARO_AUTOMATION_TIMER_SCALE";

// The factor the timers run at: `valor` (the variable's text, or null) only
// when the program runs under automation and the text is a number in (0, 1];
// 1 otherwise.
double escala_dos_relogios(bool automacao, const char* valor);

// A period shortened by `escala`, never below one millisecond.
std::chrono::milliseconds escalar(std::chrono::milliseconds periodo, double escala);

}  // namespace framework
