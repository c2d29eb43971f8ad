#pragma once
// Reading the arguments of a page call from the JSON text the bridge script
// sends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "framework/app.hpp"
#include "framework/json.hpp"

namespace framework {

// How deep the arguments of one call may nest, the argument object itself
// being level 1. Parsing never recurses, but copying, comparing and writing a
// Json do, once per level, on whatever thread holds it: a bound fixed here,
// where the text first arrives, keeps every later walk far from the end of
// any stack. No command of ours takes more than a few levels.
inline constexpr int PROFUNDIDADE_MAXIMA = 512;

// The longest argument text one page call may carry, in bytes of UTF-8 JSON,
// when the longest text a command takes as one argument is `maior_texto`
// bytes of UTF-8. JSON writes a control character as six bytes ("\u0001")
// and any other byte as at most two, so six times the text lets every such
// text through whatever it holds; 1 MiB more is room for the arguments beside
// it. Anything longer is refused before it is read.
inline constexpr std::size_t limite_dos_argumentos(std::size_t maior_texto) {
  return 6 * maior_texto + (std::size_t{1} << 20);
}
// A command name longer than this is no command's: only its start is read.
inline constexpr std::size_t LIMITE_DO_NOME = 1024;

// Argument texts longer than a piece travel in pieces of at most this many
// UTF-16 units, each converted by the host in one step short enough not to
// hold its main thread; the call itself carries the last piece and the id.
inline constexpr std::size_t TAMANHO_DA_PARTE = 1 << 20;
inline constexpr std::size_t TAMANHO_DO_ID_DE_PARTES = 32;
// What a page's event may carry, as JSON text: events carry small state
// between windows, and each one is delivered to every window as script run on
// the main thread.
inline constexpr std::size_t LIMITE_DO_EVENTO_DA_PAGINA = 1 << 20;

// Calls of one page being sent in pieces at the same time.
inline constexpr std::size_t PARTES_ABERTAS_NO_MAXIMO = 64;

// The next place in the order page calls arrive in (from 1), for
// Chamada::ordem: taken by the thread that receives them, before anything
// else can overtake the call.
std::uint64_t proxima_chegada();

// The arguments, or why they cannot be used. A value nested too deep is
// never built, so nothing of it is copied or freed level by level.
std::variant<Json, ArgumentosIlegiveis> ler_argumentos(std::string_view texto);

// The text the page receives for arguments a command cannot use, whether the
// bridge or the program's command table refuses them:
// "invalid args `{chave}` for command `{comando}`: {motivo}"
std::string texto_de_erro_de_argumento(std::string_view comando, std::string_view chave, std::string_view motivo);

// Why arguments longer than `limite` bytes were refused unread.
ArgumentosIlegiveis argumentos_longos_demais(std::size_t limite);

}  // namespace framework
