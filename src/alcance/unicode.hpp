#pragma once
// Letter case and composition of names, the same on every machine: the host
// compares names without regard to case, and the name search also without
// regard to how an accented letter was typed.
#include <string>
#include <string_view>

namespace alcance {

// The full Unicode lower-case mapping, one character at a time, with the one
// context rule of the final sigma. Independent of the locale. Bytes that are
// not UTF-8 become U+FFFD first.
std::string minusculas(std::string_view texto);

// Canonical composition (NFC). Bytes that are not UTF-8 become U+FFFD first.
std::string composto(std::string_view texto);

// Unicode white space at both ends removed.
std::string_view sem_espacos_nas_pontas(std::string_view texto);

}  // namespace alcance
