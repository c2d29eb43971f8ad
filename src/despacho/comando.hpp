#pragma once
// What a page command is to the dispatcher: a name, the way it runs, the kind
// of its errors and a body that takes the call and its decoded arguments and
// ends with an answer or an error value. No subject module is known here.
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "despacho/argumentos.hpp"
#include "despacho/erros.hpp"
#include "framework/app.hpp"
#include "framework/json.hpp"

namespace despacho {

// What a command ends with: its answer, or its error value.
struct Resultado {
  framework::Json valor;
  std::optional<Erro> erro;
  // When set, the answer instead of `valor`, already written.
  std::optional<framework::JsonEscrito> escrito;

  bool ok() const { return !erro; }
};
inline Resultado sucesso(framework::Json v = nullptr) { return {std::move(v), std::nullopt, std::nullopt}; }
inline Resultado sucesso(framework::JsonEscrito e) { return {nullptr, std::nullopt, std::move(e)}; }
inline Resultado falha(Erro e) { return {nullptr, std::move(e), std::nullopt}; }
inline Resultado falha(std::string texto) { return falha(Erro{Texto{std::move(texto)}}); }
inline Resultado falha(ErroDeLeitura e) { return falha(Erro{std::move(e)}); }
inline Resultado falha(ErroMarcado e) { return falha(Erro{std::move(e)}); }

// Where a command's body runs.
enum class Forma {
  // On the thread that delivered the call (the calling window's own queue,
  // never the main thread), answered before that thread takes the window's
  // next call: in the order the calls arrived.
  Imediato,
  // As Imediato, with the body run on the main thread while the delivering
  // thread waits: for bodies that work on windows.
  Principal,
  Tarefa,      // a task on the worker pool
  Bloqueante,  // a task whose whole body is the blocking part, on the blocking pool
};

using CorpoDeComando = std::function<Resultado(const framework::Chamada&, const Argumentos&)>;

struct Comando {
  std::string_view nome;
  Forma forma;
  TipoDeErro erro;
  CorpoDeComando corpo;
};

}  // namespace despacho
