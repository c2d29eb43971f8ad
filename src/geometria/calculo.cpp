/*
 * Decides, from plain rectangles and scales, which geometry to save for a window and where a saved
 * one should open. For saving, escolher_geometria ranks the measured, traced and already saved
 * rectangles, and passes the winner through the 90 % rule when the window counts as maximised or
 * full screen. For restoring, alvo_da_restauracao picks a target, which encaixar_nas_areas can
 * then bring onto a work area. Nothing here keeps state, so each result depends on the arguments
 * alone.
 */
#include "geometria/calculo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace geometria {
namespace {

Retangulo fisico(const Retangulo& r, double f) { return {r.x * f, r.y * f, r.largura * f, r.altura * f}; }

bool perto(const Retangulo& a, const Retangulo& b, double tolerancia) {
  return std::abs(a.x - b.x) <= tolerancia && std::abs(a.y - b.y) <= tolerancia &&
         std::abs(a.largura - b.largura) <= tolerancia && std::abs(a.altura - b.altura) <= tolerancia;
}

template <class T>
std::optional<T> primeiro(std::initializer_list<std::optional<T>> opcoes) {
  for (const auto& o : opcoes)
    if (o) return o;
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> maior_sobreposicao(const Retangulo& r, const std::vector<Retangulo>& lista) {
  std::optional<std::size_t> melhor;
  double maior = 0;
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const Retangulo& o = lista[i];
    const double dx = std::min(r.x + r.largura, o.x + o.largura) - std::max(r.x, o.x);
    const double dy = std::min(r.y + r.altura, o.y + o.altura) - std::max(r.y, o.y);
    // Rectangles that merely share an edge give 0 here and do not count as overlapping.
    if (dx <= 0 || dy <= 0) continue;
    const double area = dx * dy;
    // The >= is what hands a tie to the later rectangle.
    if (area >= maior) {
      maior = area;
      melhor = i;
    }
  }
  return melhor;
}

std::vector<Retangulo> areas_uteis(const std::vector<framework::Monitor>& monitores) {
  std::vector<Retangulo> r;
  for (const auto& m : monitores) r.push_back(fisico(m.trabalho, m.fator));
  return r;
}

std::vector<Retangulo> limites_fisicos(const std::vector<framework::Monitor>& monitores) {
  std::vector<Retangulo> r;
  for (const auto& m : monitores) r.push_back(fisico(m.area, m.fator));
  return r;
}

std::vector<AreaDeTrabalho> areas_de_trabalho(const std::vector<framework::Monitor>& monitores) {
  std::vector<AreaDeTrabalho> r;
  for (const auto& m : monitores) r.push_back({fisico(m.trabalho, m.fator), m.fator});
  return r;
}

Retangulo regra_90(const Retangulo& r, const Retangulo& area, double fator) {
  // On a 1920 x 1040 area at scale 1 the limits are 1728 and 936, so 1900 x 1000 becomes 1100 x
  // 760 at offset 410, 140. An area smaller than the default size gets the window at its top left
  // corner, because the spare room is held at 0.
  if (!(r.largura >= 0.9 * area.largura && r.altura >= 0.9 * area.altura)) return r;
  Retangulo n;
  n.largura = LARGURA_PADRAO * fator;
  n.altura = ALTURA_PADRAO * fator;
  n.x = area.x + std::max(area.largura - n.largura, 0.0) * 0.5;
  n.y = area.y + std::max(area.altura - n.altura, 0.0) * 0.5;
  return n;
}

bool aparece_no_monitor(const Geometria& s, const Retangulo& m) {
  // At scale 1 on a monitor from 0 to 1920, a window 800 wide at x = -700 ends at 100, less than
  // the 120 needed, and does not count; at x = -600 it ends at 200 and does.
  const double mx = 120 * s.fator, my = 40 * s.fator;
  return s.x + s.largura - mx > m.x && s.x + mx < m.x + m.largura && s.y + s.altura - my > m.y &&
         s.y + my < m.y + m.altura;
}

std::optional<Encaixe> encaixar_nas_areas(const Retangulo& r, double f, Moldura moldura, double minimo_largura,
                                          double minimo_altura, bool com_regra_90,
                                          const std::vector<AreaDeTrabalho>& areas,
                                          const std::optional<AreaDeTrabalho>& reserva) {
  const double fw = std::max(moldura.largura, 0.0), fh = std::max(moldura.altura, 0.0);
  const Retangulo externo{r.x, r.y, r.largura + fw * f, r.altura + fh * f};

  std::vector<Retangulo> so_areas;
  for (const auto& a : areas) so_areas.push_back(a.area);
  std::optional<AreaDeTrabalho> escolhida;
  if (auto i = maior_sobreposicao(externo, so_areas)) escolhida = areas[*i];
  else escolhida = reserva;
  if (!escolhida) return std::nullopt;

  const Retangulo& A = escolhida->area;
  const double ms = escolhida->fator;
  // Content is rescaled from f to the chosen monitor's scale, while the frame is logical and needs
  // ms alone: 1200 wide at scale 1 becomes 2400 on a monitor at scale 2. The position is already
  // physical and stays as it is. f must not be 0.
  double W = r.largura * (ms / f) + fw * ms;
  double H = r.altura * (ms / f) + fh * ms;
  double x = r.x, y = r.y;
  if (com_regra_90 && W >= 0.9 * A.largura && H >= 0.9 * A.altura) {
    W = LARGURA_PADRAO * ms + fw * ms;
    H = ALTURA_PADRAO * ms + fh * ms;
    x = A.x + std::max(A.largura - W, 0.0) * 0.5;
    y = A.y + std::max(A.altura - H, 0.0) * 0.5;
  }
  // Taken after the rescale and the 90 % rule, so a difference from externo_depois shows only the
  // limiting and moving below.
  const Retangulo antes{x, y, W, H};

  // The minimum wins over a work area smaller than it.
  const double W2 = std::max(std::min(W, A.largura), minimo_largura * ms + fw * ms);
  const double H2 = std::max(std::min(H, A.altura), minimo_altura * ms + fh * ms);
  // std::clamp needs its upper bound no lower than its lower one, so a window as wide as the area
  // or wider goes to the left edge instead. In an area from 0 to 1920, a window 800 wide at x =
  // 1500 moves to 1120.
  const double x2 = W2 >= A.largura ? A.x : std::clamp(x, A.x, A.x + A.largura - W2);
  const double y2 = H2 >= A.altura ? A.y : std::clamp(y, A.y, A.y + A.altura - H2);

  Encaixe e;
  e.retangulo = {x2, y2, W2 - fw * ms, H2 - fh * ms};
  e.fator = ms;
  e.externo_antes = antes;
  e.externo_depois = {x2, y2, W2, H2};
  return e;
}

std::optional<Geometria> escolher_geometria(const Medida& m, const std::optional<Rastro>& rastro,
                                            const std::optional<Geometria>& salva) {
  std::optional<Retangulo> atual;
  if (m.conteudo.largura >= 1 && m.conteudo.altura >= 1) atual = m.conteudo;
  std::optional<Retangulo> guardado;
  if (salva) guardado = salva->retangulo();
  std::optional<Retangulo> firme, ultimo;
  if (rastro) {
    firme = rastro->firme;
    if (rastro->ultimo) ultimo = rastro->ultimo->first;
  }
  const bool rastro_maximizado = rastro && rastro->maximizada;

  Geometria g;
  bool com_regra = false;
  std::optional<Retangulo> escolhido;
  if (m.tela_cheia) {
    g.tela_cheia = true;
    com_regra = true;
    // The last traced rectangle comes first, unless the trace says the window was maximised: then
    // firme goes ahead of it, and ultimo is tried only after that. The current rectangle comes
    // last, since it is the full-screen one.
    escolhido = primeiro<Retangulo>({rastro_maximizado ? std::nullopt : ultimo, firme, ultimo, guardado, atual});
  } else {
    bool maximizada;
    if (m.minimizada) {
      // While minimised, the trace's flag is preferred to the window's own report, which is used
      // only when there is no trace.
      maximizada = rastro ? rastro->maximizada : m.maximizada;
    } else {
      // A window can already report itself restored while it still has the
      // maximised rectangle; that rectangle must not be saved as the normal one.
      maximizada = m.maximizada ||
                   (rastro_maximizado && rastro->pendente && perto(*rastro->pendente, m.conteudo, 1.0));
    }
    if (maximizada) {
      g.maximizada = true;
      com_regra = true;
      escolhido = primeiro<Retangulo>({firme, ultimo, guardado, atual});
    } else if (m.minimizada) {
      // The entry already saved is not consulted here, so a minimised window with no trace and no
      // measurable content yields no record.
      escolhido = primeiro<Retangulo>({ultimo, firme, atual});
    } else {
      escolhido = atual;
    }
  }
  if (!escolhido) return std::nullopt;
  Retangulo r = *escolhido;
  // Without a work area, as in a measurement of a minimised window, the rule is skipped and the
  // rectangle is kept whole.
  if (com_regra && m.area) r = regra_90(r, *m.area, m.fator);
  g.x = r.x;
  g.y = r.y;
  g.largura = r.largura;
  g.altura = r.altura;
  g.fator = m.fator;
  return g;
}

Alvo alvo_da_restauracao(const Retangulo& atual, double fator_atual, const std::optional<Geometria>& salva,
                         const std::vector<Retangulo>& limites_dos_monitores) {
  Alvo a{atual, fator_atual, false, false};
  if (!salva) return a;
  a.tela_cheia = salva->tela_cheia;
  // Full screen wins when both flags are saved, so a target never asks for both.
  a.maximizar = salva->maximizada && !salva->tela_cheia;
  const bool aparece = std::any_of(limites_dos_monitores.begin(), limites_dos_monitores.end(),
                                   [&](const Retangulo& m) { return aparece_no_monitor(*salva, m); });
  if (aparece) {
    a.retangulo = salva->retangulo();
    a.fator = salva->fator;
    return a;
  }
  // A size of 800 x 600 saved at scale 1 opens as 1600 x 1200 at scale 2. The division relies on a
  // saved scale above 0, which ler_entrada enforces for entries that carry one.
  const double escala = fator_atual / salva->fator;
  a.retangulo = {atual.x, atual.y, salva->largura * escala, salva->altura * escala};
  return a;
}

double coordenada_inteira(double v) {
  // Tested first because NaN would pass through std::clamp unchanged; infinities end at the limits
  // of the range.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  return std::clamp(r, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                    static_cast<double>(std::numeric_limits<std::int32_t>::max()));
}

}  // namespace geometria
