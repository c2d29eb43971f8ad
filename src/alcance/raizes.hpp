#pragma once
// The allowed roots: the files and folders the user pointed at (dialogs,
// drops, the command line), kept for the whole run and across runs in
// roots-allow.json. The fence lets the page read only inside them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/resultado.hpp"

namespace alcance {

inline constexpr std::size_t MAXIMO_DE_ARQUIVOS = 400;
inline constexpr std::size_t MAXIMO_DE_PASTAS = 100;
inline constexpr std::string_view ARQUIVO_DE_RAIZES = "roots-allow.json";

// roots-allow.json.
struct EntradaRaiz {
  std::string caminho;
  std::optional<std::string> bookmark;  // never made by this program; kept when read

  bool operator==(const EntradaRaiz&) const = default;
};

struct Raizes {
  std::uint32_t versao = 2;
  std::vector<EntradaRaiz> arquivos;
  std::vector<EntradaRaiz> pastas;

  bool operator==(const Raizes&) const = default;
};

struct RaizesLidas {
  Raizes raizes;
  bool forma_antiga = false;  // plain path lists, to be written back at once
};

// Either form of the file: an object with "versao" (lists of entries), or the
// older plain lists (an object, or an array of at most two lists, files
// first). Nothing for any other text.
std::optional<RaizesLidas> ler_raizes(std::string_view texto);

// The file's bytes (two-space indented JSON). Nothing when a path is not
// UTF-8: writing it with U+FFFD would allow a different path.
std::optional<std::string> texto_das_raizes(const Raizes& r);

// The process's roots: managed state of the application, registered once at
// start. Everything that reads or changes the lists holds `trava`.
struct RaizesPermitidas {
  std::mutex trava;
  std::vector<std::string> arquivos;  // most recently registered first
  std::vector<std::string> pastas;    // most recently registered first
  std::map<std::string, std::string> bookmarks;

  // Where the fence reads the mount table from (/proc/self/mountinfo when
  // empty), and the system calls that save roots-allow.json. Set before use.
  std::function<std::string()> fonte_de_montagens;
  platform::ChamadasDoSistema chamadas = platform::chamadas_reais();
};

// The roots registered with the application. Registered at start, before
// any window exists: their absence is a programming fault and aborts.
RaizesPermitidas& raizes_de(const framework::App& app);

// Canonicalises each path (links followed) and lists it as an allowed folder
// or file; a path that does not resolve, or resolves to a name that is not
// UTF-8, is skipped. Saves the file when a list changed; answers whether one
// did.
bool registrar_aberturas(const std::vector<std::string>& caminhos, RaizesPermitidas& r);

// Lists one path, as given, as an allowed file; saves when the list changed.
bool autorizar_arquivo(const std::string& caminho, RaizesPermitidas& r);

// Loads roots-allow.json into the lists (once, at start); rewrites a file of
// the older form at once. A file of neither form is set aside and nothing is
// loaded.
void carregar_raizes(RaizesPermitidas& r);

// Writes roots-allow.json from the lists. A failure is logged and answered.
platform::Feito gravar_raizes(RaizesPermitidas& r);

// Drops the bookmarks of paths no longer listed. Call with `trava` held.
void conjunto_de_caminhos(RaizesPermitidas& r);

}  // namespace alcance
