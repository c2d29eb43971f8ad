/*
 * Maintains the records that tell which windows hold unsaved tabs, edit claims, close requests and
 * pending drafts. Most maps are keyed by window label, while the edit claims are keyed by path
 * with the label as value. Functions that touch several maps release one lock before taking the
 * next, so no lock order has to be kept here. A tab turning clean also removes its draft, and a
 * destroyed window has its entries removed from each of these maps.
 */
#include "escrita/estado.hpp"

#include <algorithm>
#include <thread>

#include "alcance/cerca.hpp"

namespace escrita {

// The defaults really sleep and start a detached thread, which nobody joins; both can be replaced
// after construction.
EstadoEscrita::EstadoEscrita()
    : dormir([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }),
      iniciar_thread([](std::function<void()> f) { std::thread(std::move(f)).detach(); }) {}

std::vector<AbaSuja> abas_sujas_abertas(const AbasSujas& sujas, const std::vector<std::string>& abertas) {
  std::vector<AbaSuja> r;
  for (const auto& [rotulo, caminhos] : sujas) {
    // A label can still have records when its window is not among the open ones; such tabs are
    // left out. With w1 {a, b}, w2 {c} and only w1 open, the result is (w1, a), (w1, b).
    if (std::find(abertas.begin(), abertas.end(), rotulo) == abertas.end()) continue;
    for (const auto& c : caminhos) r.push_back({rotulo, c});
  }
  return r;
}

std::vector<AbaSuja> lista_de_abas_sujas(framework::App& app, EstadoEscrita& e) {
  // The labels are fetched before locking, so the call into the application does not run under the
  // lock.
  const auto abertas = app.rotulos();
  std::lock_guard lk(e.abas_sujas.trava);
  return abas_sujas_abertas(e.abas_sujas.dados, abertas);
}

framework::Json json_das_abas(const std::vector<AbaSuja>& abas) {
  framework::Json r = framework::Json::array();
  for (const auto& a : abas) {
    framework::Json o = framework::Json::object();
    o["label"] = a.label;
    o["path"] = a.path;
    r.push_back(std::move(o));
  }
  return r;
}

void marcar_suja(EstadoEscrita& e, const std::string& rotulo, const std::string& caminho, bool suja,
                 alcance::RaizesPermitidas& raizes) {
  {
    std::lock_guard lk(e.abas_sujas.trava);
    auto& mapa = e.abas_sujas.dados;
    if (suja) {
      // Creates the label's set on first use; marking the same path twice changes nothing.
      mapa[rotulo].insert(caminho);
    } else if (auto it = mapa.find(rotulo); it != mapa.end()) {
      it->second.erase(caminho);
      // tem_abas_sujas tests only whether the label is present, so an empty set left behind would
      // count as unsaved work.
      if (it->second.empty()) mapa.erase(it);
    }
  }
  if (suja) return;
  // Pending drafts are keyed by the normalised path, the unsaved tabs by the
  // page's text: two spellings of one file are two tabs but one draft.
  const std::string chave = alcance::normalizar(caminho, raizes);
  std::lock_guard lk(e.rascunhos_da_janela.trava);
  auto& mapa = e.rascunhos_da_janela.dados;
  if (auto it = mapa.find(rotulo); it != mapa.end()) {
    it->second.erase(chave);
    if (it->second.empty()) mapa.erase(it);
  }
}

bool tem_abas_sujas(EstadoEscrita& e, const std::string& rotulo) {
  std::lock_guard lk(e.abas_sujas.trava);
  return e.abas_sujas.dados.count(rotulo) > 0;
}

bool fechamento_liberado(EstadoEscrita& e, const std::string& rotulo) {
  std::lock_guard lk(e.fechamento_liberado.trava);
  return e.fechamento_liberado.dados.count(rotulo) > 0;
}

void esquecer_janela(EstadoEscrita& e, const std::string& rotulo) {
  {
    std::lock_guard lk(e.edicoes.trava);
    // The label is the value here, not the key, so the whole map is scanned to release every path
    // the window claimed.
    std::erase_if(e.edicoes.dados, [&](const auto& par) { return par.second == rotulo; });
  }
  {
    std::lock_guard lk(e.abas_sujas.trava);
    e.abas_sujas.dados.erase(rotulo);
  }
  {
    std::lock_guard lk(e.fechamento_liberado.trava);
    e.fechamento_liberado.dados.erase(rotulo);
  }
  {
    std::lock_guard lk(e.pedidos.trava);
    e.pedidos.dados.erase(rotulo);
  }
  {
    std::lock_guard lk(e.em_pergunta.trava);
    e.em_pergunta.dados.erase(rotulo);
  }
  std::lock_guard lk(e.rascunhos_da_janela.trava);
  e.rascunhos_da_janela.dados.erase(rotulo);
}

const Ganchos& ganchos_de(const framework::App& app) {
  // Static, so the returned reference stays valid after the call when there is no writing state.
  static const Ganchos reais;
  const EstadoEscrita* e = app.estado<EstadoEscrita>();
  return e ? e->ganchos : reais;
}

}  // namespace escrita
