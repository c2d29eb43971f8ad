#pragma once
// Start at login through the desktop's autostart folder: one desktop entry,
// named after the program's identifier, whose Exec starts this program with
// the login flag. Everything here takes the entry's path and the program's
// path from the caller.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gravar_atomico.hpp"
#include "platform/resultado.hpp"

namespace login {

inline constexpr std::string_view ARGUMENTO_DE_LOGIN = "--kl-login";

// The program's own path as the kernel named it the first time it was asked
// (a later upgrade replaces the file and /proc then reports it deleted); the
// errno when it cannot be read.
struct Programa {
  std::optional<std::string> caminho;
  int erro = 0;
};
const Programa& programa();

// $XDG_CONFIG_HOME/autostart/<identificador>.desktop (an absolute
// XDG_CONFIG_HOME only), else ~/.config/autostart/…; nothing without either.
std::optional<std::string> caminho_da_entrada(std::string_view identificador);

// The Exec value for `programa` and the login flag: the path quoted as the
// desktop-entry rules ask, field-code percent signs doubled, and escaped as a
// string value of the file. Nothing when the path is not UTF-8, which the
// file cannot hold.
std::optional<std::string> exec_para(std::string_view programa);

// The whole entry.
std::optional<std::string> texto_da_entrada(std::string_view programa, std::string_view nome);

// What an entry says, as far as start at login cares.
struct Entrada {
  std::vector<std::string> comando;  // Exec split into arguments; empty when missing or unreadable
  bool escondida = false;            // Hidden=true
  bool desligada = false;            // X-GNOME-Autostart-enabled=false
};
// Reads the [Desktop Entry] group of an entry's text.
Entrada ler_entrada(std::string_view texto);

// Whether the entry would start `programa` at login.
bool liga_no_login(const Entrada& e, std::string_view programa);

// What lies at the entry's path.
enum class Situacao {
  Ausente,
  Nossa,    // a regular file whose Exec starts this very program
  Copia,    // a regular file whose Exec starts a program of the same name elsewhere
  Alheia,   // anything else: a folder, a FIFO, a link, another program's entry
};
struct Estado {
  Situacao situacao = Situacao::Ausente;
  bool ligado = false;  // what the desktop would do at the next login
};

// Looks at the path without following a link for the judgement and reads a
// file the way a data file is read (a FIFO, or a link to one, never blocks).
// `programa` nothing: the program's path is unknown, and any entry counts as
// on, as long as it is not hidden.
Estado examinar(const std::string& caminho, const std::optional<std::string>& programa);

// Turning on writes the entry through the atomic write, creating the
// autostart folder when needed, over nothing, our own entry or a copy's;
// turning off removes only our own entry (or a copy's). What is anyone
// else's is left as it was and the call fails with a text. The text of the
// failure, in the interface language.
platform::Feito ligar(const std::string& caminho, const Programa& programa, std::string_view nome);
platform::Feito desligar(const std::string& caminho, const Programa& programa);
// The same through the system calls given (the write's, and `apagar`).
platform::Feito ligar(const std::string& caminho, const Programa& programa, std::string_view nome,
                      const platform::ChamadasDoSistema& chamadas);
platform::Feito desligar(const std::string& caminho, const Programa& programa,
                         const platform::ChamadasDoSistema& chamadas);

}  // namespace login
