#pragma once
// Reading a text file for the page: the bytes of one regular file, decoded,
// with what the page, the edit mode and the marks need to know about them
// (size, time, encoding, line endings, hash, repository, flags).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "alcance/cerca.hpp"
#include "alcance/sha256.hpp"
#include "alcance/textos.hpp"
#include "despacho/erros.hpp"
#include "framework/json.hpp"

namespace alcance {

// 25 MiB: a file of exactly this size is read, one byte more is refused.
inline constexpr std::uint64_t TETO_DE_TEXTO = 26214400;

// The reading error (its form for the page is the dispatcher's).
using ErroLeitura = despacho::ErroDeLeitura;
ErroLeitura erro_de_cerca(std::string mensagem);
ErroLeitura erro_de_io(std::string mensagem);

struct ContagemDeFins {
  std::uint32_t lf = 0, crlf = 0, cr = 0;
  bool operator==(const ContagemDeFins&) const = default;
};
// CR LF counts once as crlf; any other CR (one at the very end too) as cr.
ContagemDeFins contar_fins_de_linha(std::string_view texto);
// "lf" when there is none, the one kind present, else "misto".
std::string_view fim_de_linha(const ContagemDeFins& c);

// What the caller already holds of a file it reads again: its first
// `tamanho` bytes, whose SHA-256 is `hash`. A log read again and again
// grows at its end: when those bytes are still there, only what follows
// them needs to travel (`FilePayload::desde`).
struct JaLido {
  std::uint64_t tamanho = 0;
  std::string hash;
};

struct FilePayload {
  std::string name;
  std::string path;
  std::string text;
  std::uint64_t size = 0;
  double modified = 0;
  std::string encoding;
  std::string hash;
  std::optional<std::string> repo_root;
  bool bom = false;
  std::string eol;
  ContagemDeFins eol_contagem;
  bool decode_perda = false;
  bool escrita_negada = false;
  bool sensivel = false;
  // Set when `text` is only what follows the bytes the caller held (the
  // whole file being those bytes and then the text, all of it UTF-8): their
  // count. Everything else describes the whole file.
  std::optional<std::uint64_t> desde;
};
// The answer object, keys in the order above (`desde` last, only when set).
// Moves the text.
framework::Json json(FilePayload&& p);

// The last name of a path as text; the whole path when it has none ("/",
// a path ending in "..").
std::string nome_do_caminho(std::string_view caminho);

// The user's text for a failed file-system call (an errno) on a path, naming
// it by `nome_do_caminho`; for a path missing because a name in it is the
// text of one that is not UTF-8, that refusal (see ilegivel.hpp).
std::string mensagem_de_erro_de_leitura(int erro, std::string_view caminho);

// The same text as a reading error: codigo NOME_ILEGIVEL for that refusal,
// "io" otherwise.
ErroLeitura erro_de_leitura(int erro, std::string_view caminho);

// "25.0": a size in MiB with one decimal, whatever the locale.
std::string megabytes(std::uint64_t bytes);

// The text file at a path the page sent: the fence opens it, and the bytes
// come from the descriptor it judged, so nothing the name is made to point
// at meanwhile is read. Regular files only; at most the ceiling plus one byte
// is read. A refusal of the fence has codigo "cerca", every other failure
// "io".
// With `ja_lido`, the text answered is only what follows those bytes when
// they are still the file's first ones and the file is UTF-8 without a
// byte-order mark; any other file is answered whole.
std::variant<FilePayload, ErroLeitura> ler_arquivo_de_texto(const std::string& caminho, RaizesPermitidas& r,
                                                           const std::optional<JaLido>& ja_lido = std::nullopt);

// The same for a file another rule opened (a document's link); `caminho`
// names it in the payload. Every failure has codigo "io".
std::variant<FilePayload, ErroLeitura> ler_arquivo_de_texto(const std::string& caminho, const Aberto& aberto,
                                                           RaizesPermitidas& r,
                                                           const std::optional<JaLido>& ja_lido = std::nullopt);

}  // namespace alcance
