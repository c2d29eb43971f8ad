#pragma once
// The one failure value of the marks: the page chooses its message by the
// case's tag and shows `msg` or `motivo` inside it. Reads that fail are `io`,
// writes that fail `disco_cheio`, whatever the system's reason was.
#include <string>
#include <string_view>
#include <variant>

#include "despacho/erros.hpp"
#include "marcas/textos.hpp"

namespace marcas {

struct ForaDaCerca {};
struct PathDiverge {};
struct Teto {
  std::string motivo;
};
struct SchemaAusente {};
struct DiscoCheio {
  std::string msg;
};
struct Io {
  std::string msg;
};
struct FileIdNaoBate {};
struct Codificacao {
  std::string msg;
};
struct CaminhoNegado {};

// The alternatives' order numbers the cases 0 to 8.
using ErroMarcas = std::variant<ForaDaCerca, PathDiverge, Teto, SchemaAusente, DiscoCheio, Io, FileIdNaoBate,
                                Codificacao, CaminhoNegado>;

// "fora_da_cerca", "teto" …
std::string_view tipo(const ErroMarcas& e);

// The case as the dispatcher's tagged error.
despacho::ErroMarcado marcado(const ErroMarcas& e);

// `Teto { motivo: "…" }`, `ForaDaCerca`: for log lines.
std::string depuracao(const ErroMarcas& e);

// A failed read: `io` with the failure's text; nothing is logged.
ErroMarcas erro_de_leitura(std::string texto);
ErroMarcas erro_de_leitura(int codigo);

// A failed write: logs "[marcas] gravação falhou: {}" and answers
// `disco_cheio` with the same text.
ErroMarcas erro_de_gravacao(std::string texto);
ErroMarcas erro_de_gravacao(int codigo);

}  // namespace marcas
