/*
 * Connects real windows to the geometry arithmetic and the state file. Measurements turn the
 * window's logical rectangles into physical ones, which feed the per-label trace on moves and the
 * record chosen for saving. Restoring runs the other way: the saved entry becomes a target, is
 * fitted to a monitor, resets the trace and is applied in logical pixels. The caller must then
 * show the window and pass the returned Exibicao to aplicar_exibicao, since full screen is not
 * requested before that.
 */
#include "geometria/janela.hpp"

#include <cmath>

#include "geometria/arquivo.hpp"
#include "geometria/rastro.hpp"
#include "platform/log.hpp"

namespace geometria {
namespace {

Retangulo fisico(const Retangulo& r, double f) { return {r.x * f, r.y * f, r.largura * f, r.altura * f}; }

std::string sim_nao(bool v) { return v ? "sim" : "não"; }

}  // namespace

std::optional<std::pair<Retangulo, double>> atual(const framework::Janela& j) {
  auto c = j.conteudo();
  if (!c) return std::nullopt;
  const double f = j.fator();
  return std::make_pair(fisico(*c, f), f);
}

std::optional<Medida> medir(const framework::Janela& j) {
  auto a = atual(j);
  if (!a) return std::nullopt;
  Medida m;
  m.conteudo = a->first;
  m.fator = a->second;
  m.minimizada = j.minimizada();
  m.tela_cheia = j.em_tela_cheia();
  // A full-screen window is recorded as not maximised, whatever it reports, so the two flags are
  // never set together.
  m.maximizada = !m.tela_cheia && j.maximizada();
  // A minimised window leaves the area empty, which makes escolher_geometria skip the 90 % rule.
  if (!m.minimizada) {
    if (auto mon = j.monitor()) m.area = fisico(mon->trabalho, mon->fator);
  }
  return m;
}

void anotar(const framework::App& app, const framework::Janela& j) {
  auto m = medir(j);
  if (!m) return;
  rastros_de(app).anotar(j.rotulo(), *m);
}

std::optional<Geometria> registrar(const framework::App& app, const framework::Janela& j,
                                   const std::optional<Geometria>& salva) {
  auto m = medir(j);
  if (!m) return std::nullopt;
  // Works on a copy of the trace; saving leaves the stored one as it was.
  auto rastro = rastros_de(app).copia(j.rotulo());
  auto g = escolher_geometria(*m, rastro, salva);
  platform::log_linha("[geometria] " + j.rotulo() + " gravada: medida " + texto(*m) + ", rastro " +
                        (rastro ? texto(*rastro) : std::string("nenhum")) + " -> " +
                        (g ? texto(*g) : std::string("nenhuma")));
  return g;
}

Exibicao restaurar(framework::App& app, framework::Janela& j) {
  auto a = atual(j);
  if (!a) return Exibicao::Normal;
  const Mapa mapa = carregar_estado();
  std::optional<Geometria> salva;
  if (auto it = mapa.find(j.rotulo()); it != mapa.end()) salva = it->second;

  Alvo alvo = alvo_da_restauracao(a->first, a->second, salva, limites_fisicos(app.monitores()));
  // When no fit is possible, the unfitted target and its own scale stay in use. The 90 % rule
  // applies only to windows that will be maximised or full screen, so a large normal window keeps
  // its size where it fits.
  if (auto e = encaixar(app, j, alvo.retangulo, alvo.fator, LARGURA_MINIMA, ALTURA_MINIMA,
                        alvo.maximizar || alvo.tela_cheia)) {
    alvo.retangulo = e->first;
    alvo.fator = e->second;
  }

  // The trace is replaced before the window is moved, so that measurements noted from the move
  // onwards build on it; a reset afterwards would discard them. It holds the normal rectangle even
  // when the window is about to be maximised.
  Rastro novo;
  novo.firme = alvo.retangulo;
  novo.maximizada = alvo.maximizar;
  rastros_de(app).redefinir(j.rotulo(), novo);

  platform::log_linha("[geometria] " + j.rotulo() + " restaurada: salva " +
                        (salva ? texto(*salva) : std::string("nenhuma")) + " -> normal " + texto(alvo.retangulo) +
                        ", maximizar " + sim_nao(alvo.maximizar) + ", tela cheia " + sim_nao(alvo.tela_cheia));

  aplicar(j, a->first, alvo.retangulo, alvo.fator);
  if (alvo.maximizar) j.maximizar();
  if (alvo.tela_cheia) return Exibicao::TelaCheia;
  if (alvo.maximizar) return Exibicao::Maximizada;
  return Exibicao::Normal;
}

void aplicar_exibicao(framework::Janela& j, Exibicao e) {
  switch (e) {
    case Exibicao::Normal:
      break;
    case Exibicao::Maximizada:
      if (!j.maximizada()) j.maximizar();
      break;
    case Exibicao::TelaCheia:
      j.tela_cheia(true);
      break;
  }
}

std::optional<std::pair<Retangulo, double>> encaixar(framework::App& app, const framework::Janela& j, const Retangulo& r,
                                                     double f, double minimo_largura, double minimo_altura,
                                                     bool com_regra_90) {
  // The framework measures and places the content area itself; the window
  // manager adds its frame outside it, so there is no frame to allow for.
  if (!j.conteudo()) return std::nullopt;
  // Used only when no work area overlaps the rectangle, for example after its monitor was
  // unplugged.
  std::optional<AreaDeTrabalho> reserva;
  if (auto mon = j.monitor()) reserva = AreaDeTrabalho{fisico(mon->trabalho, mon->fator), mon->fator};
  auto e = encaixar_nas_areas(r, f, Moldura{}, minimo_largura, minimo_altura, com_regra_90,
                              areas_de_trabalho(app.monitores()), reserva);
  if (!e) return std::nullopt;
  if (!(e->externo_antes == e->externo_depois))
    platform::log_linha("[geometria] " + j.rotulo() + " encaixada na área útil: " + texto(e->externo_antes) +
                          " -> " + texto(e->externo_depois));
  return std::make_pair(e->retangulo, e->fator);
}

void aplicar(framework::Janela& j, const Retangulo& atual, const Retangulo& alvo, double f) {
  // The half-pixel margin absorbs fractions left by scaling, so a window already in place is not
  // touched.
  const bool posicao = std::abs(alvo.x - atual.x) > 0.5 || std::abs(alvo.y - atual.y) > 0.5;
  const bool tamanho = std::abs(alvo.largura - atual.largura) > 0.5 || std::abs(alvo.altura - atual.altura) > 0.5;
  if (!posicao && !tamanho) return;
  Retangulo logico;
  if (posicao) {
    // Rounding happens in physical pixels, before the division: 100.6 at scale 2 becomes 101 and
    // then 50.5 logical.
    logico.x = coordenada_inteira(alvo.x) / f;
    logico.y = coordenada_inteira(alvo.y) / f;
  } else if (auto c = j.conteudo()) {
    // When only the size changes, the window's own logical position is passed back untouched, so
    // neither rounding nor a different target scale can shift it.
    logico.x = c->x;
    logico.y = c->y;
  } else {
    logico.x = atual.x / f;
    logico.y = atual.y / f;
  }
  logico.largura = alvo.largura / f;
  logico.altura = alvo.altura / f;
  j.posicionar(logico);
}

}  // namespace geometria
