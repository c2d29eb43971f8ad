#pragma once
// The one failure value of the writing features. The page picks its reaction
// by the case name alone, so the set of cases and their names are fixed.
#include <cstdint>
#include <string>
#include <variant>

#include "despacho/erros.hpp"
#include "framework/json.hpp"

namespace escrita {

struct EdicaoIndisponivel {};
struct EdicaoDesligada {};
struct NaoDesbloqueado {};
struct CaminhoNegado {};
struct JaEmEdicao {
  std::string label;
};
struct ForaDaCerca {};
struct Conflito {
  double modified = 0;  // ms since 1970
  std::uint64_t size = 0;
  std::string hash;
};
struct EolMisto {
  std::uint32_t lf = 0, crlf = 0, cr = 0, mudam = 0;
};
struct CaractereSemMapa {
  std::string caractere, codificacao;
};
struct Limite {
  std::uint32_t segundos = 1;
};
struct NadaASalvar {};
struct SomenteLeitura {};
struct Nuvem {};
struct DecodePerda {};
struct ArquivoSumiu {};
struct Movido {};
struct MuitoGrande {};
struct Io {
  std::string msg;
};
struct RascunhosCheios {
  std::string motivo;
};

// The alternatives' order numbers the cases 0 to 18.
using ErroEscrita =
    std::variant<EdicaoIndisponivel, EdicaoDesligada, NaoDesbloqueado, CaminhoNegado, JaEmEdicao, ForaDaCerca,
                 Conflito, EolMisto, CaractereSemMapa, Limite, NadaASalvar, SomenteLeitura, Nuvem, DecodePerda,
                 ArquivoSumiu, Movido, MuitoGrande, Io, RascunhosCheios>;

// Fixed texts of the `io` case.
inline constexpr std::string_view ESTADO_AUSENTE = "estado de escrita ausente";
inline constexpr std::string_view PASTA_DE_RASCUNHOS_INDISPONIVEL = "pasta de rascunhos indisponível";

// The case's tag, e.g. "fora_da_cerca".
std::string_view tipo(const ErroEscrita& e);

// The case as the dispatcher's tagged error: `tipo` and the case's fields.
despacho::ErroMarcado marcado(const ErroEscrita& e);

// The object the page receives: `tipo` and the case's fields.
framework::Json json(const ErroEscrita& e);

// The case's name and fields as a failure's text, e.g.
// `JaEmEdicao { label: "main" }`.
std::string depuracao(const ErroEscrita& e);

}  // namespace escrita
