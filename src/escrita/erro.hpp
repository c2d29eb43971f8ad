#pragma once
// The one failure value of the writing features. The page picks its reaction
// by the case name alone, so the set of cases and their names are fixed.
#include <cstdint>
#include <string>
#include <variant>

#include "despacho/erros.hpp"
#include "escrita/textos.hpp"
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

// The case's tag, e.g. "fora_da_cerca".
std::string_view tipo(const ErroEscrita& e);

// The case as the dispatcher's tagged error: `tipo` and the case's fields.
despacho::ErroMarcado marcado(const ErroEscrita& e);

// The object the page receives: `tipo` and the case's fields.
framework::Json json(const ErroEscrita& e);

// The case's name and fields as a failure's text, e.g.
// `JaEmEdicao { label: "main" }`.
std::string depuracao(const ErroEscrita& e);

// A string as the debug text writes it: in double quotes, with quotes,
// backslashes and control characters escaped.
std::string texto_depurado(const std::string& s);

}  // namespace escrita

namespace escrita {

// A file-system failure on the way to the writing error: the errno when the
// system refused a step, and the text the user and the log see.
struct FalhaDeArquivo {
  int codigo = 0;  // 0: a failure with a text of its own
  std::string texto;
  // The file changed on disk between the read that compared it and the write.
  bool mudou = false;
};

// "{message} (os error {code})".
FalhaDeArquivo falha_do_sistema(int codigo);
FalhaDeArquivo falha_com_texto(std::string texto, int codigo = 0);
FalhaDeArquivo arquivo_mudou();

// The one conversion of file-system failures: a change on disk is a conflict
// with empty fields, a missing file or folder `arquivo_sumiu`, anything else
// `io` with the failure's text.
ErroEscrita erro_de_arquivo(const FalhaDeArquivo& f);

}  // namespace escrita
