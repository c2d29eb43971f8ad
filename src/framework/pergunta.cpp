#include "framework/pergunta.hpp"

#include "framework/tarefas.hpp"

namespace framework {

bool perguntar_nativo(App& app, const std::string& titulo, const std::string& texto,
                      const std::string& confirmar, const std::string& cancelar) {
  Pergunta p;
  p.titulo = titulo;
  p.texto = texto;
  p.confirmar = confirmar;
  p.cancelar = cancelar;
  p.aviso = true;
  return app.perguntar(p);
}

std::optional<std::string> janela_focada(App& app) {
  std::optional<std::string> achada;
  tarefas::no_principal_e_esperar([&] {
    for (const auto& r : app.rotulos()) {
      Janela* j = app.janela(r);
      if (j && j->focada()) {
        achada = r;
        return;
      }
    }
  });
  return achada;
}

}  // namespace framework
