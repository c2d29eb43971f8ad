#pragma once
// Installing at exit. The program writes the verified package into a fresh
// private folder and starts its own binary in installer mode, which waits for
// the program to end, runs "pkexec dpkg -i <package>" and, when a restart was
// asked, starts the program again with its original arguments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atualizacao/estado.hpp"
#include "platform/resultado.hpp"

namespace atualizacao {

inline constexpr std::string_view ARGUMENTO_DO_INSTALADOR = "--kl-instalar-atualizacao";

// Writes and re-verifies the package, starts the installer mode and ends the
// process with code 0; answers the failure's text when nothing was started.
platform::Feito entregar_ao_instalador(const Ajustes& a, const PacotePendente& p, bool reiniciar);

// The package written into a new folder "<tmp>/Kelvaro-<version>-updater-XXXXXX"
// (0700) as "Kelvaro-<version>-installer.deb" (0600) and verified again from
// the file; its path, or the failure's text.
platform::Resultado<std::string, std::string> gravar_pacote(const Ajustes& a, const PacotePendente& p,
                                                            const std::string& pasta_temporaria);

// Writes the package as the installer would get it and checks its
// dependencies against the installed packages; the refusal's text.
platform::Feito conferir_no_sistema(const Ajustes& a, const PacotePendente& p);

// The arguments of the installer mode, after the binary and the flag:
// the program's pid, the package, "1" to restart or "0", the test's installer
// ("" for pkexec), then the program's path and original arguments.
std::vector<std::string> argumentos_do_instalador(long pid, const std::string& pacote, bool reiniciar,
                                                  const std::optional<std::string>& instalador,
                                                  const std::string& programa,
                                                  const std::vector<std::string>& argumentos);

// The command the installer mode runs for a package.
std::vector<std::string> comando_de_instalacao(const std::string& pacote, const std::string& instalador);

// The installer mode's whole run; `argv` is the process's own. Its exit code.
int modo_instalador(const std::vector<std::string>& argv);

// Starts the program again with its original arguments, without installing
// (a restart whose installer could not start).
void reiniciar_sem_instalar(const Ajustes& a);

}  // namespace atualizacao
