#pragma once
// The command dispatcher: selects a page call's command by name, decodes its
// arguments, runs it in its form and answers its result or error.
#include <string_view>
#include <vector>

#include "despacho/comando.hpp"
#include "framework/app.hpp"

namespace despacho {

class Despachante {
 public:
  explicit Despachante(std::vector<Comando> comandos);

  // Answers whether it took the call: false, without answering, when no
  // command has that name. A call that was taken may have been moved from.
  bool despachar(framework::Chamada& chamada) const;

  // The command of that name, or null. Compares in place: no copy, no hashing.
  const Comando* selecionar(std::string_view nome) const;

  const std::vector<Comando>& comandos() const { return comandos_; }

 private:
  std::vector<Comando> comandos_;
};

// Runs a command's body on the calling thread and answers the call once,
// whatever the body does: a decoding failure answers the argument error, an
// exception the failure in the command's error form.
void executar(const Comando& cmd, const framework::Chamada& chamada);

}  // namespace despacho
