/*
 * Shows the file and folder choosers and registers what was chosen as allowed roots. Both
 * functions turn the chosen paths into text, pass them to registrar_aberturas and only then return
 * them, so the caller receives paths that have already been through registration. A refused
 * chooser returns early and registers nothing.
 */
#include "alcance/seletores.hpp"

#include "alcance/cerca.hpp"
#include "alcance/raizes.hpp"
#include "platform/texto_do_caminho.hpp"

namespace alcance {

std::variant<std::vector<std::string>, framework::SeletorJaAberto> escolher_arquivos(framework::App& app,
                                                                                    const std::string& janela) {
  framework::Escolha e;
  e.varios = true;
  e.janela = janela;
  auto r = app.escolher(e);
  if (std::holds_alternative<framework::SeletorJaAberto>(r)) return framework::SeletorJaAberto{};
  std::vector<std::string> escolhidos;
  // A cancelled dialog holds no list, so `escolhidos` stays empty and the registration below
  // changes nothing.
  if (const auto& caminhos = std::get<0>(r))
    for (const std::string& c : *caminhos) escolhidos.push_back(platform::texto_do_caminho(c));
  registrar_aberturas(escolhidos, raizes_de(app));
  return escolhidos;
}

std::variant<std::optional<std::string>, framework::SeletorJaAberto> escolher_pasta(
    framework::App& app, const std::string& janela, const std::optional<std::string>& inicial) {
  framework::Escolha e;
  e.pasta = true;
  e.janela = janela;
  RaizesPermitidas& raizes = raizes_de(app);
  // The folder the fence judged, not the text that was sent; and a folder
  // that is there, since the dialog cannot start anywhere else.
  if (inicial && rede_permitida(*inicial, raizes)) {
    const NaCerca aberto = abrir_na_cerca(*inicial, raizes);
    if (const auto* achado = std::get_if<Aberto>(&aberto); achado && achado->arquivo.pasta())
      e.pasta_inicial = achado->canonico;
  }
  auto r = app.escolher(e);
  if (std::holds_alternative<framework::SeletorJaAberto>(r)) return framework::SeletorJaAberto{};
  const auto& escolha = std::get<0>(r);
  // Cancelling gives an empty optional, which callers can tell from the refusal above by the
  // variant's alternative.
  if (!escolha || escolha->empty()) return std::optional<std::string>{};
  std::string escolhida = platform::texto_do_caminho(escolha->front());
  registrar_aberturas({escolhida}, raizes);
  return std::optional<std::string>(std::move(escolhida));
}

}  // namespace alcance
