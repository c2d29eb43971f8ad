#include "alcance/seletores.hpp"

#include "alcance/cerca.hpp"
#include "alcance/raizes.hpp"
#include "platform/texto_do_caminho.hpp"

namespace alcance {

std::vector<std::string> escolher_arquivos(framework::App& app) {
  framework::Escolha e;
  e.varios = true;
  std::vector<std::string> escolhidos;
  if (auto r = app.escolher(e)) {
    for (const std::string& c : *r) escolhidos.push_back(platform::texto_do_caminho(c));
  }
  registrar_aberturas(escolhidos, raizes_de(app));
  return escolhidos;
}

std::optional<std::string> escolher_pasta(framework::App& app, const std::optional<std::string>& inicial) {
  framework::Escolha e;
  e.pasta = true;
  // The folder the fence judged, not the text that was sent.
  RaizesPermitidas& raizes = raizes_de(app);
  if (inicial && rede_permitida(*inicial, raizes) && !dentro_das_raizes(*inicial, raizes))
    e.pasta_inicial = normalizar(*inicial, raizes);
  const auto r = app.escolher(e);
  if (!r || r->empty()) return std::nullopt;
  std::string escolhida = platform::texto_do_caminho(r->front());
  registrar_aberturas({escolhida}, raizes);
  return escolhida;
}

}  // namespace alcance
