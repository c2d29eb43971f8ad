#pragma once
// The per-user folder where a program keeps its data files:
// $XDG_DATA_HOME/<identifier>, by default ~/.local/share/<identifier>, and
// reading the files kept there.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// The folder, created 0700 with any missing parents; nothing when it cannot
// be found or created. The environment is read on every call (GLib's own
// lookup is fixed at the first use in the process).
std::optional<std::string> pasta_de_dados(std::string_view identificador);

// The folder joined with `nome`, creating the folder first.
std::optional<std::string> caminho_de_dados(std::string_view identificador, std::string_view nome);

// The ceiling of a desktop entry (a .desktop file of the menus or of the
// autostart folder): real ones, with their names in every language, stay
// within some tens of kilobytes.
inline constexpr std::uint64_t TETO_DE_ENTRADA_DESKTOP = 512u << 10;

// Why a data file gave no bytes.
enum class SemDados {
  ausente,        // missing (a link to nothing too), or not readable
  nao_regular,    // something else stands there: a folder, FIFO, device, socket, or a link to one or in a loop
  grande_demais,  // larger than its reader's ceiling
};

// The whole content of a data file of at most `teto` bytes. Anything but a
// regular file is refused unread, and not even opened when it shows as such
// beforehand (a FIFO put in its place must not stall the caller, nor a device
// answer an open), and so is a file whose size passes the ceiling; a file
// whose size says nothing (the kernel's own) is read to the ceiling and one
// byte. Every reader of a file that someone else can write has its own
// ceiling: a sparse file of gigabytes costs its maker no disk and must not
// cost the reader its memory.
std::variant<std::string, SemDados> ler_dados_ate(const std::string& caminho, std::uint64_t teto);

// The same, nothing for either reason.
std::optional<std::string> ler_arquivo_de_dados(const std::string& caminho, std::uint64_t teto);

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

// Whether what a read found must be set aside before the file is written
// again: the atomic write replaces only a regular file, and the user may
// want back what a file too large to read holds.
bool deve_guardar_de_lado(SemDados sem);

// The data file `nome` made into a value by `ler`, which answers an optional:
// nothing when the folder or the file is missing or cannot be read (the
// caller takes its defaults), and also nothing, after the file was set aside
// (above), when `ler` refuses what it holds, when it is not a regular file,
// or when it is larger than `teto`, which is then never read.
template <class Ler>
auto ler_dados(std::string_view identificador, std::string_view nome, std::string_view etiqueta, std::uint64_t teto,
               Ler ler) -> decltype(ler(std::string_view{})) {
  const auto caminho = caminho_de_dados(identificador, nome);
  if (!caminho) return std::nullopt;
  const auto texto = ler_dados_ate(*caminho, teto);
  if (const auto* sem = std::get_if<SemDados>(&texto)) {
    if (deve_guardar_de_lado(*sem)) guardar_de_lado(*caminho, etiqueta);
    return std::nullopt;
  }
  auto lido = ler(std::string_view(std::get<std::string>(texto)));
  if (!lido) guardar_de_lado(*caminho, etiqueta);
  return lido;
}

}  // namespace platform
