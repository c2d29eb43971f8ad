#include "janelas/janela_no_ponto.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "framework/tarefas.hpp"
#include "janelas/rotulos.hpp"

namespace janelas {
namespace {

// Bounds a walk over a desktop with an unusual number of windows.
constexpr std::size_t PASSOS_DA_PILHA = 10000;

bool contem(const JanelaNaTela& j, double x, double y) {
  const double f = (std::isfinite(j.fator) && j.fator > 0) ? j.fator : 1.0;
  const framework::Retangulo& m = *j.moldura;
  const double esquerda = m.x / f, topo = m.y / f;
  const double direita = esquerda + m.largura / f, base = topo + m.altura / f;
  // All four edges belong to the window.
  return esquerda <= x && x <= direita && topo <= y && y <= base;
}

std::optional<std::string> no_topo(const std::vector<JanelaNaTela>& janelas,
                                   const std::vector<std::string>& candidatas, const Empilhamento& pilha) {
  std::map<std::uint64_t, std::string> por_id;
  for (const auto& j : janelas)
    if (j.id_nativo) por_id.emplace(*j.id_nativo, j.rotulo);
  if (!por_id.empty()) {
    const auto do_gerenciador = pilha.do_gerenciador();
    const std::vector<std::uint64_t> ordem = do_gerenciador ? *do_gerenciador : pilha.do_servidor();
    std::size_t achadas = 0;
    for (std::size_t i = 0; i < ordem.size() && i < PASSOS_DA_PILHA && achadas < por_id.size(); ++i) {
      auto it = por_id.find(ordem[i]);
      if (it == por_id.end()) continue;
      ++achadas;
      if (std::find(candidatas.begin(), candidatas.end(), it->second) != candidatas.end()) return it->second;
    }
  }
  return candidatas.front();
}

}  // namespace

std::optional<std::string> janela_no_ponto(const std::vector<JanelaNaTela>& janelas, double x, double y,
                                           std::string_view chamadora, const Empilhamento& pilha) {
  std::vector<std::string> candidatas;
  for (const auto& j : janelas) {
    if (j.rotulo == rotulos::PREFERENCIAS) continue;
    if (!j.visivel || j.minimizada || !j.moldura) continue;
    if (contem(j, x, y)) candidatas.push_back(j.rotulo);
  }
  if (candidatas.empty()) return std::nullopt;
  std::string r = candidatas.size() == 1 ? candidatas.front() : *no_topo(janelas, candidatas, pilha);
  // The pointer is over the window that asked, and that window is on top.
  if (r == chamadora) return std::nullopt;
  return r;
}

std::vector<JanelaNaTela> janelas_na_tela(framework::App& app) {
  std::vector<JanelaNaTela> v;
  for (const auto& rotulo : app.rotulos()) {
    framework::Janela* j = app.janela(rotulo);
    if (!j) continue;
    v.push_back({rotulo, j->visivel(), j->minimizada(), j->fator(), j->moldura(), j->id_nativo()});
  }
  return v;
}

namespace {

class PilhaDoApp final : public Empilhamento {
 public:
  explicit PilhaDoApp(framework::App& app) : app_(app) {}
  std::optional<std::vector<std::uint64_t>> do_gerenciador() const override { return app_.pilha_do_gerenciador(); }
  std::vector<std::uint64_t> do_servidor() const override { return app_.pilha_do_servidor(); }

 private:
  framework::App& app_;
};

despacho::Resultado kl_window_at(const framework::Chamada& c, const despacho::Argumentos& a) {
  const double x = a.numero("x");
  const double y = a.numero("y");
  std::optional<std::string> r;
  // Every window query runs in one turn of the main loop; a loop that is
  // gone leaves the answer null, as for a point over no window.
  framework::tarefas::no_principal_e_esperar([&] {
    PilhaDoApp pilha(*c.app);
    r = janela_no_ponto(janelas_na_tela(*c.app), x, y, c.rotulo, pilha);
  });
  return despacho::sucesso(r ? framework::Json(*r) : framework::Json(nullptr));
}

}  // namespace

despacho::Comando comando_janela_no_ponto() {
  // Waiting for the main thread blocks: the wait belongs on the blocking pool.
  return {"kl_window_at", despacho::Forma::Bloqueante, despacho::TipoDeErro::Texto, kl_window_at};
}

}  // namespace janelas
