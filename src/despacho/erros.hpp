#pragma once
// The error values of page commands, and the one place that turns each of
// them into what the page receives.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "despacho/argumentos.hpp"
#include "despacho/textos.hpp"
#include "framework/json.hpp"

namespace despacho {

// A text the page shows as it is.
struct Texto {
  std::string texto;
};

// The reading error: the page reads `codigo` ("cerca" outside the fence or a
// refused link, "io" for everything else) and shows `mensagem`. Its `pasta`
// is always null.
struct ErroDeLeitura {
  std::string codigo;
  std::string mensagem;

  bool operator==(const ErroDeLeitura&) const = default;
};

// An error the page tells apart by its `tipo`, with the case's own fields
// beside it, in this order (the writing, marks and editor errors).
struct ErroMarcado {
  using Valor = std::variant<std::string, double, std::uint64_t>;
  std::string tipo;
  std::vector<std::pair<std::string_view, Valor>> campos;
};

using Erro = std::variant<Texto, ErroDeLeitura, ErroMarcado, ErroDeArgumento>;

// The kind of a command's own errors, which decides how a failure the body
// did not return itself is reported.
enum class TipoDeErro { Texto, Leitura, Escrita, Marcas, Editor };

// The error of a blocking part that ended without a result.
Erro erro_de_interrupcao(TipoDeErro tipo);

// The error of a body that ended by an exception outside a blocking part:
// "Falha interna em {comando}: {what}" (or its English form), with `what` cut short.
Erro falha_interna(TipoDeErro tipo, std::string_view comando, std::string_view what);

// What the page receives.
framework::Json json(const Erro& e);

}  // namespace despacho
