#include "lib/pergunta.hpp"

#include "framework/tarefas.hpp"

namespace app_lib {

bool perguntar_nativo(fw::App& app, const std::string& titulo, const std::string& texto,
                      const std::string& confirmar, const std::string& cancelar) {
  fw::Pergunta p;
  p.titulo = titulo;
  p.texto = texto;
  p.confirmar = confirmar;
  p.cancelar = cancelar;
  p.aviso = true;
  return app.perguntar(p);
}

std::optional<std::string> janela_focada(fw::App& app) {
  std::optional<std::string> achada;
  fw::tarefas::no_principal_e_esperar([&] {
    for (const auto& r : app.rotulos()) {
      fw::Janela* j = app.janela(r);
      if (j && j->focada()) {
        achada = r;
        return;
      }
    }
  });
  return achada;
}

}  // namespace app_lib
