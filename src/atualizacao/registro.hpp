#pragma once
// The updater's memory between runs, atualizacao.json: when the feed was last
// asked, which version was last announced, which one the updater downloaded
// itself and which version ran last.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace atualizacao {

struct Registro {
  std::optional<std::uint64_t> ultima_verificacao;  // Unix seconds
  std::optional<std::string> ultima_anunciada;
  std::optional<std::string> instalada_pelo_updater;
  std::optional<std::string> ultima_versao_executada;

  bool operator==(const Registro&) const = default;
};

// The record in a file's text; nothing when the text is not exactly one JSON
// object of the record's form (the caller then takes the empty record).
// Unknown keys are skipped; one of the four keys twice, a wrong type, a
// number that is not a plain unsigned 64-bit integer, a byte-order mark or
// anything after the object refuse the whole text.
std::optional<Registro> ler_registro(std::string_view texto);

// The file's bytes: the four keys always, in field order, null for an absent
// field, two-space indentation, no line break after the closing brace.
std::string texto_do_registro(const Registro& r);

// The record in the file at `caminho`; the empty record whenever the file is
// missing or cannot be used. A file whose text is refused is left alone for
// the next write to replace; anything but a regular file there, and a file
// larger than any record, is set aside first (platform::guardar_de_lado).
Registro carregar_registro(const std::optional<std::string>& caminho);

// Writes the whole record through the atomic write; a failure is dropped, the
// caller keeps the record in memory and the next write carries it.
void gravar_registro(const std::optional<std::string>& caminho, const Registro& r);

}  // namespace atualizacao
