#pragma once
// The records of the marks store and their one text form: compact JSON,
// keys in a fixed order, only the characters JSON requires escaped. The same
// text is the file on disk and the answer to the page, and the store's size
// limit counts its bytes.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.hpp"

namespace marcas {

// The NUL and "sha256:" that open the digest standing for the middle lines
// of a long range; no line of a shown text holds a NUL, so it never equals
// a quoted line.
inline constexpr std::string_view MIOLO{"\0sha256:", 8};

// Ranges longer than this are quoted by their first line, a digest of the
// middle and their last line.
inline constexpr std::size_t LINHAS_CITADAS = 8;
inline constexpr std::size_t CODEPOINTS_POR_LINHA = 200;

struct Ancora {
  std::uint32_t line = 0;
  std::uint32_t endLine = 0;
  std::vector<std::string> exact;
  std::vector<std::string> prefix;
  std::vector<std::string> suffix;
  std::vector<std::string> lineHashes;
  bool operator==(const Ancora&) const = default;
};

struct Marca {
  std::string id;
  std::string created;
  std::string updated;
  Ancora anchor;
  std::string note;
  std::optional<std::string> suggestion;
  bool orphan = false;
  bool operator==(const Marca&) const = default;
};

struct Remocao {
  std::string id;
  std::string em;
  bool operator==(const Remocao&) const = default;
};

struct Candidato {
  std::string path;
  std::uint64_t n = 0;
  bool operator==(const Candidato&) const = default;
};

struct MarksDoc {
  std::uint32_t schema = 1;
  std::string path;
  std::optional<std::string> fileId;
  std::string docHash;
  std::vector<Marca> marks;
  std::vector<Remocao> removidas;
  std::string chave;
  // Answer only: a document file of this key was unreadable and set aside.
  bool aviso = false;
  // Answer only: the index was rebuilt from the document files, which tells
  // the page nothing about this document's own marks.
  bool indiceReconstruido = false;
  std::optional<Candidato> candidato;
  std::optional<std::string> fileIdAtual;
  bool operator==(const MarksDoc&) const = default;
};

struct EntradaIndice {
  std::string chave;
  std::string path;
  std::optional<std::string> fileId;
  std::uint64_t n = 0;
  bool operator==(const EntradaIndice&) const = default;
};

struct Indice {
  std::uint32_t schema = 1;
  std::vector<EntradaIndice> arquivos;
  bool operator==(const Indice&) const = default;
};

// Why a value is not the record asked for, in the words the bridge's
// argument error quotes ("missing field `path`").
struct FormatoInvalido : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One suggestion the page sends for a .patch.
struct SugestaoPatch {
  std::uint32_t line = 0;
  std::uint32_t endLine = 0;
  std::string suggestion;
  std::vector<std::string> exact;
};

// A list of them, object or array form each. Throws FormatoInvalido.
std::vector<SugestaoPatch> sugestoes_de_json(const framework::Json& v);

// From a value already parsed (a command argument, or a file after the
// strict reader). Throws FormatoInvalido.
MarksDoc documento_de_json(const framework::Json& v);
Indice indice_de_json(const framework::Json& v);

// From a file's text: exactly one JSON value with only blanks around it,
// UTF-8, no key twice in an object. Nothing when the text breaks any rule.
std::optional<MarksDoc> documento_do_texto(std::string_view texto);
std::optional<Indice> indice_do_texto(std::string_view texto);

// The text form, as files hold it and the page receives it.
std::string texto_do_documento(const MarksDoc& d);
std::string texto_do_indice(const Indice& i);
framework::Json json_do_documento(const MarksDoc& d);

// The first 200 code points of a text; the cut never splits a character.
std::string cortar(std::string_view texto);

// Whether a quoted element is the digest of a long range's middle.
bool eh_miolo(std::string_view elemento);

// MIOLO followed by the SHA-256 of the lines joined by LF.
std::string miolo_de(const std::vector<std::string>& linhas, std::size_t de, std::size_t ate);

// A page's mark made fit for storing: more than 8 quoted lines become the
// long form, every quoted line is cut (the digest never is).
void sanear(Marca& m);
// The same for a file whose text must not be kept: no quoted lines and no
// suggestion; the line hashes alone still find the range.
void sanear_sensivel(Marca& m);

}  // namespace marcas
