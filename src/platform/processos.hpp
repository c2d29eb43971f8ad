#pragma once
// Starting other programs: always from an argument list, never through a
// shell, so no text is ever read as shell syntax.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/resultado.hpp"

namespace platform {

// Starts `argv` (argv[0] looked up in PATH when it has no "/") in a session
// of its own, without waiting; it outlives this process. The error text when
// it could not be started.
Feito iniciar_solto(const std::vector<std::string>& argv);

// Runs `argv` and waits for it: its exit status (128 + signal when killed),
// or the error text when it could not be started. A question asked only for
// its status (`calado`) writes nothing to this program's output.
std::variant<int, std::string> rodar_e_esperar(const std::vector<std::string>& argv, bool calado = false);

// Runs `argv`, reads what it writes to its standard output (its error
// stream goes nowhere) and waits for it; the error text when it could not be
// started. Past `teto` bytes the program is stopped rather than read without
// end, and the output is marked cut.
struct Saida {
  int codigo = 0;  // 128 + signal when killed
  std::string texto;
  bool cortada = false;
};
Resultado<Saida, std::string> rodar_e_ler(const std::vector<std::string>& argv, std::size_t teto);

// This process's own command line as the kernel keeps it, the program
// first (/proc/self/cmdline); empty when it cannot be read.
std::vector<std::string> linha_de_comando_do_processo();

// Whether a program of that name is an executable file in one of PATH's
// folders.
bool programa_no_path(const std::string& nome);

}  // namespace platform
