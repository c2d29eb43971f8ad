#pragma once
// The command dispatcher: every page call of every window arrives here, is
// selected by name, has its arguments decoded and runs in its form.
#include <functional>
#include <string_view>

#include "framework/app.hpp"
#include "framework/json.hpp"
#include "lib/argumentos.hpp"

namespace lib {

// What a command ends with: its answer, or its error value.
struct Resultado {
  bool ok = true;
  framework::Json valor;
};
inline Resultado sucesso(framework::Json v = nullptr) { return {true, std::move(v)}; }
inline Resultado falha(framework::Json v) { return {false, std::move(v)}; }

// S: runs on the thread that delivered the call and answers before it
// returns. A: a task on the worker pool. AB: a task whose work runs on the
// pool for blocking work.
enum class Forma { S, A, AB };

// The kind of a command's own error values, which decides how a blocking part
// that dies is reported.
enum class TipoDeErro { Texto, Leitura, Escrita, Marcas, Editor };

using CorpoDeComando = std::function<Resultado(const framework::Chamada&, const Argumentos&)>;

struct Comando {
  std::string_view nome;
  Forma forma;
  TipoDeErro erro;
  CorpoDeComando corpo;
};

inline constexpr std::string_view LEITURA_INTERROMPIDA = "A leitura não chegou ao fim.";

// The error value of a blocking part that ended without a result, in the
// command's own error kind.
framework::Json erro_de_interrupcao(TipoDeErro tipo);

// Answers whether it took the call: false, without answering, when no command
// has that name. A call that was taken may have been moved from.
bool despachar_comando(framework::Chamada& chamada);

// The command of that name, or null. Compares in place: no copy, no hashing.
const Comando* selecionar(std::string_view nome);

}  // namespace lib
