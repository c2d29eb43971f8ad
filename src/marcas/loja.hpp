#pragma once
// The marks store: "marcacoes" in the data folder, one document file per
// marked file (named by its document key) and index.json, the list of the
// documents that hold marks. Nothing is kept in memory between commands:
// each reads what it needs and writes back what it changed while it holds
// the one marks lock.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/app.hpp"
#include "marcas/textos.hpp"
#include "marcas/documento.hpp"
#include "marcas/erro.hpp"

namespace marcas {

inline constexpr std::size_t MAXIMO_DE_MARCAS = 500;
inline constexpr std::uint64_t MAXIMO_DE_BYTES = 1048576;
inline constexpr std::uint64_t MAXIMO_DE_ARQUIVOS = 5001;
inline constexpr std::string_view PASTA = "marcacoes";
inline constexpr std::string_view ARQUIVO_DE_INDICE = "index.json";

// Serialises whole store operations of every window: the read, the merge and
// the writes of one command never interleave with another's.
std::mutex& trava_das_marcas();

// <data folder>/marcacoes; touches nothing in it.
std::variant<std::string, ErroMarcas> pasta_das_marcas();

std::string arquivo_de_marcas(std::string_view pasta, std::string_view chave);

// 16 hexadecimal digits (either case) and ".json".
bool eh_arquivo_de_documento(std::string_view nome);

struct IndiceLido {
  Indice indice;
  bool reconstruido = false;
};

// The index. A damaged one is set aside and rebuilt from the document files,
// and so is a missing one while document files exist (without it adoption
// and "delete all" would not see them); the rebuilt index is written back.
// `io` when the file cannot be read, or a damaged one cannot be set aside.
std::variant<IndiceLido, ErroMarcas> ler_indice(const std::string& pasta);

struct DocumentoCarregado {
  std::optional<MarksDoc> doc;
  bool aviso = false;  // an unreadable file was set aside
};

// The document of `chave`, or none. An unreadable file (not a document, or
// another schema) is set aside and its index entry dropped (written at once);
// `io` when it cannot be read or cannot be set aside.
std::variant<DocumentoCarregado, ErroMarcas> carregar_documento(const std::string& pasta, const std::string& chave,
                                                               Indice& indice);

// At most 500 marks and 1 MiB of document text.
std::optional<ErroMarcas> conferir_limites(const MarksDoc& d);

// The document file of `d.chave`, then `indice` brought up to date and
// written. A failure of that last write is logged and does not fail the save:
// the document itself has landed.
std::optional<ErroMarcas> gravar_documento(const std::string& pasta, const MarksDoc& d, Indice& indice);

std::optional<ErroMarcas> gravar_indice(const std::string& pasta, const Indice& indice);

void tirar_do_indice(Indice& indice, std::string_view chave);

// Moves an unreadable file out of the way under a name that is never taken
// already; `io` when it stays where it was.
std::optional<ErroMarcas> guardar_de_lado(const std::string& caminho);

// kl://marks-changed to every window: a document key, or "*".
void avisar_marcas_mudaram(framework::App& app, const std::string& chave);

}  // namespace marcas
