/*
 * Keeps one trace of recent geometry per window label, behind one lock: anotar folds each
 * measurement in, while copia and redefinir pass whole traces by value, so no caller holds a
 * reference into the map.
 */
#include "geometria/rastro.hpp"

#include <cstdlib>

namespace geometria {

Rastros::Rastros(Relogio relogio) : relogio_(std::move(relogio)) {}

void Rastros::anotar(const std::string& rotulo, const Medida& m) {
  if (m.minimizada || m.tela_cheia || m.conteudo.largura < 1 || m.conteudo.altura < 1) return;
  std::lock_guard lk(trava_);
  Rastro& r = por_rotulo_[rotulo];
  const Instante agora = relogio_();
  // A clock reading before the last one counts as too soon.
  if (r.ultimo && agora - r.ultimo->second >= TEMPO_FIRME) r.firme = r.ultimo->first;
  // Must follow the promotion above, which judges the previous rectangle: A at 0 ms then B at 1000
  // ms makes A firm, B at 300 ms does not.
  if (m.maximizada) r.ultimo.reset();
  else r.ultimo = std::make_pair(m.conteudo, agora);
  r.maximizada = m.maximizada;
  r.pendente = m.conteudo;
}

std::optional<Rastro> Rastros::copia(const std::string& rotulo) const {
  std::lock_guard lk(trava_);
  auto it = por_rotulo_.find(rotulo);
  if (it == por_rotulo_.end()) return std::nullopt;
  return it->second;
}

void Rastros::redefinir(const std::string& rotulo, const Rastro& r) {
  std::lock_guard lk(trava_);
  por_rotulo_[rotulo] = r;
}

Rastros& rastros_de(const framework::App& app) {
  return app.exigir<Rastros>();
}

}  // namespace geometria
