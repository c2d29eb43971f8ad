/*
 * Packs the four texts into a question marked as a warning and returns the answer the app gives.
 */
#include "framework/pergunta.hpp"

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

}  // namespace framework
