/*
 * Wraps two framework calls: a question with a confirm and a cancel label, marked as a warning,
 * and a search for the label of the focused window.
 */
#include "lib/pergunta.hpp"

#include "framework/tarefas.hpp"

namespace lib {

bool perguntar_nativo(framework::App& app, const std::string& titulo, const std::string& texto,
                      const std::string& confirmar, const std::string& cancelar) {
  framework::Pergunta p;
  p.titulo = titulo;
  p.texto = texto;
  p.confirmar = confirmar;
  p.cancelar = cancelar;
  p.aviso = true;
  return app.perguntar(p);
}

std::optional<std::string> janela_focada(framework::App& app) {
  std::optional<std::string> achada;
  // `achada` is written by reference, so the call must wait; with no focused window it stays
  // empty.
  framework::tarefas::no_principal_e_esperar([&] {
    for (const auto& r : app.rotulos()) {
      framework::Janela* j = app.janela(r);
      if (j && j->focada()) {
        achada = r;
        return;
      }
    }
  });
  return achada;
}

}  // namespace lib
