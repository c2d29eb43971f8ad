#pragma once
// The per-user folder where a program keeps its data files:
// $XDG_DATA_HOME/<identifier>, by default ~/.local/share/<identifier>, and
// reading the files kept there.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folder, created 0700 with any missing parents; nothing when it cannot
// be found or created. The environment is read on every call (GLib's own
// lookup is fixed at the first use in the process).
std::optional<std::string> pasta_de_dados(std::string_view identificador);

// The folder joined with `nome`, creating the folder first.
std::optional<std::string> caminho_de_dados(std::string_view identificador, std::string_view nome);

// The whole content of a data file; nothing when it is missing, unreadable or
// not a regular file (a FIFO put in its place must not stall the caller).
std::optional<std::string> ler_arquivo_de_dados(const std::string& caminho);

// Moves a data file that could not be read as its form demands out of the
// way, so the next write of that file cannot destroy what the user may want
// back: to "<stem>.corrompido-<ms>.json" in the same folder (prefs.json
// becomes prefs.corrompido-1765000000000.json), or, when that name is taken,
// "<stem>.corrompido-<ms>-<n>.json"; an existing file is never replaced. A
// link is moved as the link, leaving its target as it was. Logs one line
// under "[<etiqueta>]" either way. Answers the new path; nothing when the
// file stays where it was.
std::optional<std::string> guardar_de_lado(const std::string& caminho, std::string_view etiqueta);
// The same with the time (Unix milliseconds) given.
std::optional<std::string> guardar_de_lado(const std::string& caminho, std::string_view etiqueta,
                                           std::int64_t milissegundos);

// The data file `nome` made into a value by `ler`, which answers an optional:
// nothing when the folder or the file is missing or cannot be read (the
// caller takes its defaults), and also nothing, after the file was set aside
// (above), when `ler` refuses what it holds.
template <class Ler>
auto ler_dados(std::string_view identificador, std::string_view nome, std::string_view etiqueta, Ler ler)
    -> decltype(ler(std::string_view{})) {
  const auto caminho = caminho_de_dados(identificador, nome);
  if (!caminho) return std::nullopt;
  const auto texto = ler_arquivo_de_dados(*caminho);
  if (!texto) return std::nullopt;
  auto lido = ler(std::string_view(*texto));
  if (!lido) guardar_de_lado(*caminho, etiqueta);
  return lido;
}

}  // namespace platform
