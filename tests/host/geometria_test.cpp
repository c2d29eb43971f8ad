/*
 * Follows a window's geometry through its whole round: measured, traced over time, chosen as a
 * record, written to window-state.json, read back and fitted onto a monitor. The first groups call
 * the calculations directly with tables of cases, where each row's name appears in the failure
 * message. The trace is driven by a hand-set clock, and the file by a temporary data folder. The
 * last group runs restoring and registering against a fake window. Calculations work in physical
 * pixels while the window and monitor interfaces speak logical ones, so the scale has to be
 * applied exactly once at each crossing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "falsos.hpp"
#include "geometria/arquivo.hpp"
#include "geometria/calculo.hpp"
#include "geometria/janela.hpp"
#include "geometria/rastro.hpp"
#include "pasta_temporaria.hpp"

namespace {

using namespace geometria;
using namespace std::chrono_literals;
using framework::Retangulo;

::testing::AssertionResult Igual(const Retangulo& a, const Retangulo& b) {
  // Absorbs the rounding of scaled doubles. The comparisons are strict and joined by &&, so a NaN
  // in any field fails instead of slipping through.
  const double e = 1e-9;
  if (std::abs(a.x - b.x) < e && std::abs(a.y - b.y) < e && std::abs(a.largura - b.largura) < e &&
      std::abs(a.altura - b.altura) < e)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << texto(a) << " != " << texto(b);
}

// ----- overlap ---------------------------------------------------------------

TEST(GeometriaSobreposicao, PicksTheLargestPositiveOverlapLaterWinsTies) {
  struct Caso {
    const char* nome;
    Retangulo r;
    std::vector<Retangulo> lista;
    std::optional<std::size_t> esperado;
  };
  // Expected values are indexes into the list. With {0, 0, 100, 100} the first candidate shares 10
  // x 100 and the second 50 x 100, so index 1 wins. In the tie both share 50 x 100 and the later
  // index is kept. A shared edge has zero area and gives no index at all.
  const Caso casos[] = {
      {"empty list", {0, 0, 10, 10}, {}, std::nullopt},
      {"disjoint", {0, 0, 10, 10}, {{20, 20, 5, 5}}, std::nullopt},
      {"touching edges is no overlap", {0, 0, 10, 10}, {{10, 0, 10, 10}, {0, 10, 10, 10}}, std::nullopt},
      {"larger overlap wins", {0, 0, 100, 100}, {{90, 0, 100, 100}, {50, 0, 100, 100}}, 1},
      {"equal overlaps: the later one", {50, 0, 100, 100}, {{0, 0, 100, 100}, {100, 0, 100, 100}}, 1},
      {"first only", {0, 0, 100, 100}, {{10, 10, 10, 10}, {500, 0, 10, 10}}, 0},
  };
  for (const auto& c : casos) EXPECT_EQ(maior_sobreposicao(c.r, c.lista), c.esperado) << c.nome;
}

TEST(GeometriaSobreposicao, WorkAreasAreInPhysicalPixels) {
  // The monitor is described in logical pixels, and position as well as size is multiplied by its
  // scale: a work area starting at 32 and 768 high becomes 64 and 1536 at scale 2.
  framework::Monitor m;
  m.area = {0, 0, 1280, 800};
  m.trabalho = {0, 32, 1280, 768};
  m.fator = 2;
  auto a = areas_uteis({m});
  // Fatal on purpose: a[0] below must not be read from an empty list.
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(Igual(a[0], {0, 64, 2560, 1536}));
  EXPECT_TRUE(Igual(limites_fisicos({m})[0], {0, 0, 2560, 1600}));
}

// ----- the 0.9 rule ----------------------------------------------------------

TEST(GeometriaRegra90, OnlyANearlyFullRectangleBecomesTheDefaultSizeCentred) {
  const Retangulo area{0, 0, 2000, 1000};
  struct Caso {
    const char* nome;
    Retangulo r;
    double fator;
    Retangulo esperado;
  };
  // The thresholds here are 1800 and 900, and both must be reached; equality counts. The default
  // 1100 x 760 is centred at (2000 - 1100) / 2 = 450 and (1000 - 760) / 2 = 120. At scale 2 it
  // grows to 2200 x 1520, which would centre at -100 and -260, so both coordinates stop at the
  // area's edge, 0.
  const Caso casos[] = {
      {"below 90% in width", {5, 5, 1799, 1000}, 1, {5, 5, 1799, 1000}},
      {"below 90% in height", {5, 5, 2000, 899}, 1, {5, 5, 2000, 899}},
      {"exactly 90% both", {5, 5, 1800, 900}, 1, {450, 120, 1100, 760}},
      {"whole area", {0, 0, 2000, 1000}, 1, {450, 120, 1100, 760}},
      {"scale 2: default size doubles, no room left in height", {0, 0, 2000, 1000}, 2, {0, 0, 2200, 1520}},
  };
  for (const auto& c : casos) EXPECT_TRUE(Igual(regra_90(c.r, area, c.fator), c.esperado)) << c.nome;

  // An area that does not start at the origin shows that its offset is added after centring: 100 +
  // 450 = 550 and 50 + 120 = 170.
  const Retangulo deslocada{100, 50, 2000, 1000};
  EXPECT_TRUE(Igual(regra_90({100, 50, 2000, 1000}, deslocada, 1), {550, 170, 1100, 760}));
}

// ----- a saved rectangle still on a monitor ----------------------------------

TEST(GeometriaMonitor, MustOverlapByMoreThan120By40AtTheSavedScale) {
  const Retangulo monitor{0, 0, 1920, 1080};
  // Size is fixed at 800 x 600, so the position alone decides how much remains on the monitor.
  auto g = [](double x, double y, double fator) {
    Geometria s;
    s.x = x;
    s.y = y;
    s.largura = 800;
    s.altura = 600;
    s.fator = fator;
    return s;
  };
  struct Caso {
    const char* nome;
    Geometria salva;
    bool esperado;
  };
  // At x = -680 an 800-wide window shows exactly 120 pixels, which is not enough; one more is. The
  // margin grows with the saved scale: at 2 it is 240 x 80, so 121 visible pixels fail and 241
  // pass. Both directions must pass, so 40 visible rows fail whatever the width.
  const Caso casos[] = {
      {"inside", g(100, 100, 1), true},
      {"exactly 120 shown on the left edge", g(-680, 100, 1), false},
      {"121 shown on the left edge", g(-679, 100, 1), true},
      {"exactly 120 shown on the right edge", g(1800, 100, 1), false},
      {"exactly 40 shown at the top", g(100, -560, 1), false},
      {"41 shown at the top", g(100, -559, 1), true},
      {"exactly 40 shown at the bottom", g(100, 1040, 1), false},
      {"scale 2 doubles the margin", g(-679, 100, 2), false},
      {"scale 2, 241 shown", g(-559, 100, 2), true},
  };
  for (const auto& c : casos) EXPECT_EQ(aparece_no_monitor(c.salva, monitor), c.esperado) << c.nome;
}

// ----- fitting onto a work area ----------------------------------------------

TEST(GeometriaEncaixe, FitsOntoTheWorkAreaThatShowsMostOfIt) {
  // Two work areas side by side with different scales, so a row can tell which one was chosen by
  // the resulting scale as well as by the place.
  const AreaDeTrabalho esquerda{{0, 0, 1920, 1040}, 1};
  const AreaDeTrabalho direita{{1920, 0, 2560, 1400}, 2};
  // f is the scale at which r was measured, fator the scale expected after fitting; they differ
  // when the window lands on a monitor of another scale. regra switches the 0.9 rule on.
  struct Caso {
    const char* nome;
    Retangulo r;
    double f;
    bool regra;
    Retangulo esperado;
    double fator;
  };
  // The 2500-wide row covers 1620 columns of the left area and 880 of the right, so it goes left
  // and is cut to 1920. The one hanging off the bottom moves to 1040 - 500 = 540 and keeps its
  // size. Going from scale 1 to 2 turns 600 x 400 into 1200 x 800, and the minimum of 480 x 400
  // becomes 960 x 800 there. Centring the default gives (1920 - 1100) / 2 = 410 and (1040 - 760) /
  // 2 = 140.
  const Caso casos[] = {
      {"already fits", {100, 100, 1100, 760}, 1, false, {100, 100, 1100, 760}, 1},
      {"wider than the work area: exactly as wide, on its left edge", {300, 50, 2500, 700}, 1, false,
       {0, 50, 1920, 700}, 1},
      {"hanging off the bottom: moved up", {100, 900, 1000, 500}, 1, false, {100, 540, 1000, 500}, 1},
      {"left of the area: moved right", {-50, 10, 1000, 500}, 1, false, {0, 10, 1000, 500}, 1},
      {"smaller than the minimum: grown to it", {100, 100, 300, 200}, 1, false, {100, 100, 480, 400}, 1},
      {"0.9 rule on: default size centred", {0, 0, 1900, 1000}, 1, true, {410, 140, 1100, 760}, 1},
      {"0.9 rule off: the whole area", {0, 0, 1900, 1000}, 1, false, {0, 0, 1900, 1000}, 1},
      {"onto a monitor of scale 2: rescaled", {2000, 100, 600, 400}, 1, false, {2000, 100, 1200, 800}, 2},
      {"minimum at scale 2", {2000, 100, 100, 100}, 2, false, {2000, 100, 960, 800}, 2},
  };
  // The first {} is an empty frame and the last one no current area, so each row must find its
  // area by overlap alone.
  for (const auto& c : casos) {
    auto e = encaixar_nas_areas(c.r, c.f, {}, LARGURA_MINIMA, ALTURA_MINIMA, c.regra, {esquerda, direita}, {});
    ASSERT_TRUE(e) << c.nome;
    EXPECT_TRUE(Igual(e->retangulo, c.esperado)) << c.nome;
    EXPECT_EQ(e->fator, c.fator) << c.nome;
  }
}

TEST(GeometriaEncaixe, TheMinimumWinsOverASmallWorkAreaAtItsLeftAndTopEdges) {
  // The area is smaller than the minimum in both directions. The window keeps 480 x 400 and hangs
  // over the right and bottom edges, so its top left corner stays within reach at (10, 20).
  const AreaDeTrabalho pequena{{10, 20, 400, 300}, 1};
  auto e = encaixar_nas_areas({50, 60, 200, 100}, 1, {}, 480, 400, false, {pequena}, {});
  ASSERT_TRUE(e);
  EXPECT_TRUE(Igual(e->retangulo, {10, 20, 480, 400}));
}

TEST(GeometriaEncaixe, TheFrameCountsAgainstTheWorkArea) {
  const AreaDeTrabalho area{{0, 0, 1000, 800}, 1};
  // 10 logical pixels of frame sideways, 30 in height.
  auto e = encaixar_nas_areas({0, 0, 1500, 900}, 1, Moldura{10, 30}, 480, 400, false, {area}, {});
  // The content gets what the frame leaves: 1000 - 10 = 990 and 800 - 30 = 770. The two outer
  // rectangles add the frame back, 1510 x 930 before fitting and exactly the work area after it.
  ASSERT_TRUE(e);
  EXPECT_TRUE(Igual(e->retangulo, {0, 0, 990, 770}));
  EXPECT_TRUE(Igual(e->externo_antes, {0, 0, 1510, 930}));
  EXPECT_TRUE(Igual(e->externo_depois, {0, 0, 1000, 800}));
}

TEST(GeometriaEncaixe, OffEveryMonitorItUsesTheCurrentOneElseNothing) {
  const AreaDeTrabalho area{{0, 0, 1920, 1080}, 1};
  const AreaDeTrabalho atual{{1920, 0, 1920, 1080}, 1};
  // With no overlap anywhere the current area is used, and the window is pushed to its nearest
  // corner: 1920 + 1920 - 800 = 3040 and 1080 - 600 = 480. Without a current area the result is
  // empty, even when the list has areas, because none of them shows the window.
  auto e = encaixar_nas_areas({5000, 5000, 800, 600}, 1, {}, 480, 400, false, {area}, atual);
  ASSERT_TRUE(e);
  EXPECT_TRUE(Igual(e->retangulo, {3040, 480, 800, 600}));
  EXPECT_FALSE(encaixar_nas_areas({5000, 5000, 800, 600}, 1, {}, 480, 400, false, {area}, std::nullopt));
  EXPECT_FALSE(encaixar_nas_areas({0, 0, 800, 600}, 1, {}, 480, 400, false, {}, std::nullopt));
}

// ----- choosing the record to save -------------------------------------------

Medida medida(Retangulo c, bool max = false, bool min = false, bool cheia = false) {
  // A measurement on one fixed work area at scale 1, so the tests below vary only the rectangle
  // and the window's flags.
  Medida m;
  m.conteudo = c;
  m.maximizada = max;
  m.minimizada = min;
  m.tela_cheia = cheia;
  m.area = Retangulo{0, 0, 1920, 1040};
  m.fator = 1;
  return m;
}

// pendente falls back to ultimo when not given, and stays empty when both are missing. The instant
// stored with ultimo is the clock's zero.
Rastro rastro(std::optional<Retangulo> firme, std::optional<Retangulo> ultimo, bool max,
              std::optional<Retangulo> pendente = std::nullopt) {
  Rastro r;
  r.firme = firme;
  if (ultimo) r.ultimo = std::make_pair(*ultimo, Instante{});
  r.maximizada = max;
  r.pendente = pendente ? pendente : ultimo;
  return r;
}

TEST(GeometriaEscolha, TheRectangleAndFlagsToSave) {
  // Each source has its own rectangle, so the expected value shows which one was picked. centrado
  // is the default size centred in cheio, the result of the 0.9 rule.
  const Retangulo cheio{0, 0, 1920, 1040};
  const Retangulo firme{100, 100, 900, 700};
  const Retangulo ultimo{200, 150, 1000, 650};
  const Retangulo antigo{50, 60, 1200, 800};
  const Retangulo centrado{410, 140, 1100, 760};
  Geometria salva;
  salva.x = antigo.x;
  salva.y = antigo.y;
  salva.largura = antigo.largura;
  salva.altura = antigo.altura;

  // An empty ret means that no record may be produced; the flags of such a row are not compared.
  struct Caso {
    const char* nome;
    Medida m;
    std::optional<Rastro> r;
    std::optional<Geometria> s;
    std::optional<Retangulo> ret;
    bool max, cheia;
  };
  // A normal window saves what it measures. A maximised one tries firme, then the saved entry,
  // then the current rectangle under the 0.9 rule. The row at {0.5, 0, 1920, 1040.8} is less than
  // a pixel away from the pending maximised rectangle, so it still counts as maximised although
  // the flag says restored. Minimised and full screen windows depend on the trace: ultimo if it
  // was not maximised, firme if it was. Full screen leaves the maximised flag false even then.
  const Caso casos[] = {
      {"normal: the current rectangle, even a full-area one", medida(cheio), rastro(firme, ultimo, false),
       salva, cheio, false, false},
      {"maximised: firme first", medida(cheio, true), rastro(firme, std::nullopt, true), salva, firme, true,
       false},
      {"maximised, no firme: the saved one", medida(cheio, true), rastro(std::nullopt, std::nullopt, true), salva,
       antigo, true, false},
      {"maximised with nothing else: current under the 0.9 rule", medida(cheio, true), std::nullopt,
       std::nullopt, centrado, true, false},
      {"reports restored but still has the maximised rectangle", medida({0.5, 0, 1920, 1040.8}),
       rastro(firme, std::nullopt, true, cheio), salva, firme, true, false},
      {"restored and moved away from it", medida({300, 300, 800, 600}), rastro(firme, std::nullopt, true, cheio),
       salva, Retangulo{300, 300, 800, 600}, false, false},
      {"minimised from normal: ultimo before firme, saved one unused", medida({0, 0, 0, 0}, false, true),
       rastro(firme, ultimo, false), salva, ultimo, false, false},
      {"minimised from maximised: firme", medida({0, 0, 0, 0}, false, true), rastro(firme, std::nullopt, true),
       salva, firme, true, false},
      {"minimised without a trace: current when at least 1x1", medida({5, 5, 640, 480}, false, true),
       std::nullopt, salva, Retangulo{5, 5, 640, 480}, false, false},
      {"minimised without a trace, nothing measured: none", medida({0, 0, 0, 0}, false, true), std::nullopt,
       salva, std::nullopt, false, false},
      {"minimised, no trace, measure maximised: the saved one", medida({0, 0, 0, 0}, true, true), std::nullopt,
       salva, antigo, true, false},
      {"full screen: ultimo when the trace is not maximised", medida(cheio, false, false, true),
       rastro(firme, ultimo, false), salva, ultimo, false, true},
      {"full screen from maximised: firme", medida(cheio, false, false, true), rastro(firme, ultimo, true), salva,
       firme, false, true},
      {"normal, smaller than 1x1: none", medida({0, 0, 0.5, 300}), std::nullopt, salva, std::nullopt, false,
       false},
  };
  for (const auto& c : casos) {
    auto g = escolher_geometria(c.m, c.r, c.s);
    // Checks presence first, since both sides are dereferenced below; the rows that rightly give
    // nothing end at the continue.
    ASSERT_EQ(g.has_value(), c.ret.has_value()) << c.nome;
    if (!g) continue;
    EXPECT_TRUE(Igual(g->retangulo(), *c.ret)) << c.nome;
    EXPECT_EQ(g->maximizada, c.max) << c.nome;
    EXPECT_EQ(g->tela_cheia, c.cheia) << c.nome;
    EXPECT_EQ(g->fator, 1) << c.nome;
  }
}

TEST(GeometriaEscolha, TheNinetyPercentRuleNeedsAKnownArea) {
  // Neither trace nor saved entry exists, so the current rectangle is the last resort. Without an
  // area there is nothing to take 90% of, and it is kept as measured.
  Medida m = medida({0, 0, 1920, 1040}, true);
  m.area.reset();
  auto g = escolher_geometria(m, std::nullopt, std::nullopt);
  ASSERT_TRUE(g);
  EXPECT_TRUE(Igual(g->retangulo(), {0, 0, 1920, 1040}));
}

// ----- the trace -------------------------------------------------------------

struct Relogio {
  Instante agora{};
  Rastros::Relogio funcao() {
    // The function holds a pointer to this object, so the clock must outlive the Rastros that uses
    // it and must not be moved; the tests declare it first for that reason.
    return [this] { return agora; };
  }
  // Sets an absolute time, not a step, which lets a test also turn the clock back.
  void em(std::chrono::milliseconds t) { agora = Instante{} + t; }
};

TEST(GeometriaRastro, ARectangleBecomesFirmOnlyAfterHolding800ms) {
  Relogio relogio;
  Rastros rs(relogio.funcao());
  const Retangulo a{0, 0, 800, 600}, b{10, 0, 800, 600}, c{20, 0, 800, 600};
  struct Passo {
    std::chrono::milliseconds t;
    Medida m;
    std::optional<Retangulo> firme;
  };
  // A rectangle is judged when the next one arrives. At 1300 ms b has been held since 500, exactly
  // 800, and becomes firm. At 1400 c has lasted 100 ms and is dropped. At 2199 a has lasted 799
  // ms, one too few, so b is still the firm one.
  const Passo passos[] = {
      {0ms, medida(a), std::nullopt},
      {500ms, medida(b), std::nullopt},
      {1300ms, medida(c), b},  // b held exactly 800 ms
      {1400ms, medida(a), b},
      {2199ms, medida(b), b},  // a held 799 ms
  };
  for (const auto& p : passos) {
    relogio.em(p.t);
    rs.anotar("main", p.m);
    EXPECT_EQ(rs.copia("main")->firme, p.firme) << p.t.count();
  }
}

TEST(GeometriaRastro, AMaximisedRectangleNeverBecomesFirm) {
  Relogio relogio;
  Rastros rs(relogio.funcao());
  const Retangulo normal{100, 100, 800, 600}, cheio{0, 0, 1920, 1040}, de_volta{100, 100, 800, 600};
  rs.anotar("main", medida(normal));
  relogio.em(2000ms);
  // The arrival of the maximised rectangle settles the normal one, held for 2000 ms, as firm. It
  // then becomes the pending rectangle itself and clears ultimo, which holds unmaximised places.
  rs.anotar("main", medida(cheio, true));
  auto r = rs.copia("main");
  EXPECT_EQ(r->firme, normal);
  EXPECT_FALSE(r->ultimo);
  EXPECT_TRUE(r->maximizada);
  EXPECT_EQ(r->pendente, cheio);

  // The maximised rectangle has now been held for 4000 ms, well past the limit, so firme still
  // being the normal one shows that the maximised state, not the time, kept it out.
  relogio.em(6000ms);
  rs.anotar("main", medida(de_volta));
  r = rs.copia("main");
  EXPECT_EQ(r->firme, normal);
  EXPECT_FALSE(r->maximizada);
}

TEST(GeometriaRastro, MinimisedFullScreenOrEmptyChangesNothing) {
  Relogio relogio;
  Rastros rs(relogio.funcao());
  rs.anotar("main", medida({0, 0, 800, 600}));
  const auto antes = rs.copia("main");
  // Long enough for the first rectangle to become firm if any of the next three calls were
  // accepted, so an unchanged firme shows that they were ignored. The last one is only 0.9 wide,
  // under the 1 x 1 needed.
  relogio.em(5000ms);
  rs.anotar("main", medida({5, 5, 800, 600}, false, true));
  rs.anotar("main", medida({5, 5, 800, 600}, false, false, true));
  rs.anotar("main", medida({5, 5, 0.9, 600}));
  const auto depois = rs.copia("main");
  EXPECT_EQ(depois->firme, antes->firme);
  EXPECT_EQ(depois->pendente, antes->pendente);
  EXPECT_EQ(depois->ultimo->first, antes->ultimo->first);
  // A window that was never noted has no trace, which is different from a trace with empty fields.
  EXPECT_FALSE(rs.copia("w2"));
}

TEST(GeometriaRastro, AClockGoingBackwardsCountsAsTooSoon) {
  Relogio relogio;
  Rastros rs(relogio.funcao());
  relogio.em(5000ms);
  rs.anotar("main", medida({0, 0, 800, 600}));
  // The elapsed time comes out as -4000 ms, which is below 800, so the first rectangle is not made
  // firm.
  relogio.em(1000ms);
  rs.anotar("main", medida({9, 0, 800, 600}));
  EXPECT_FALSE(rs.copia("main")->firme);
}

// ----- window-state.json -----------------------------------------------------

TEST(GeometriaArquivo, WritesTheExactForm) {
  Mapa m;
  // Values follow the order of the written keys: x, y, width, height, maximised, full screen,
  // scale. Whole numbers must still be written with a decimal part, and the text ends without a
  // newline.
  m["main"] = Geometria{10, 20, 1100, 760, true, false, 1.5};
  m["w2"] = Geometria{-5.5, 0, 800, 600, false, true, 1};
  EXPECT_EQ(texto_do_mapa(m),
            "{\n"
            "  \"main\": {\n"
            "    \"x\": 10.0,\n"
            "    \"y\": 20.0,\n"
            "    \"largura\": 1100.0,\n"
            "    \"altura\": 760.0,\n"
            "    \"maximizada\": true,\n"
            "    \"tela_cheia\": false,\n"
            "    \"fator\": 1.5\n"
            "  },\n"
            "  \"w2\": {\n"
            "    \"x\": -5.5,\n"
            "    \"y\": 0.0,\n"
            "    \"largura\": 800.0,\n"
            "    \"altura\": 600.0,\n"
            "    \"maximizada\": false,\n"
            "    \"tela_cheia\": true,\n"
            "    \"fator\": 1.0\n"
            "  }\n"
            "}");
  EXPECT_EQ(ler_mapa(texto_do_mapa(m)), m);
  // An empty object is a valid file with no windows; it must not be confused with the empty result
  // of an unreadable one.
  EXPECT_EQ(ler_mapa("{}"), Mapa{});
}

TEST(GeometriaArquivo, ReadsOptionalFieldsAndRejectsTheWholeFileForOneBadEntry) {
  // Holds just the five required fields. Full screen then defaults to false and the scale to 1.0.
  const std::string bom = R"("ok": {"x": 1, "y": 2, "largura": 3, "altura": 4, "maximizada": false})";
  auto lido = ler_mapa("{" + bom + "}");
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->at("ok"), (Geometria{1, 2, 3, 4, false, false, 1.0}));

  // Unknown keys are skipped, whatever their type, so the list under "outro" does not spoil the
  // entry.
  auto extra = ler_mapa(R"({"a": {"x": 1, "y": 2, "largura": 3, "altura": 4, "maximizada": true,
                                   "tela_cheia": true, "fator": 2, "outro": [1]}})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->at("a"), (Geometria{1, 2, 3, 4, true, true, 2.0}));

  // An optional field may be absent but not null, and types are strict: "1" is no number and 0 no
  // boolean. Repeated keys and text after the closing brace are refused as well. 1e999 is beyond
  // the range of a double, so it cannot become a coordinate.
  const char* ruins[] = {
      "",
      "[]",
      "{\"a\": 5}",
      R"({"a": {"y": 2, "largura": 3, "altura": 4, "maximizada": false}})",
      R"({"a": {"x": 1, "y": 2, "largura": 3, "altura": 4}})",
      R"({"a": {"x": "1", "y": 2, "largura": 3, "altura": 4, "maximizada": false}})",
      R"({"a": {"x": 1, "y": 2, "largura": 3, "altura": 4, "maximizada": 0}})",
      R"({"a": {"x": 1, "y": 2, "largura": 3, "altura": 4, "maximizada": false, "tela_cheia": null}})",
      R"({"a": {"x": 1, "y": 2, "largura": 3, "altura": 4, "maximizada": false, "fator": null}})",
      R"({"a": {"x": 1, "x": 2, "y": 2, "largura": 3, "altura": 4, "maximizada": false}})",
      R"({"a": {"x": 1, "y": 2, "largura": 3, "altura": 4, "maximizada": false}} x)",
      // Every restore divides by the scale.
      R"({"a": {"x": 1, "y": 2, "largura": 3, "altura": 4, "maximizada": false, "fator": 0}})",
      R"({"a": {"x": 1, "y": 2, "largura": 3, "altura": 4, "maximizada": false, "fator": -1}})",
      R"({"a": {"x": 1e999, "y": 2, "largura": 3, "altura": 4, "maximizada": false}})",
  };
  for (const char* r : ruins) EXPECT_FALSE(ler_mapa(r)) << r;
  // The good entry is the same one accepted above; its bad neighbour alone makes the whole read
  // fail, so no partial map is returned.
  EXPECT_FALSE(ler_mapa("{" + bom + ", \"b\": 1}"));
}

TEST(GeometriaArquivo, LoadAndSaveInTheDataFolder) {
  // Has to exist before the first load, since loading and saving go to the folder it provides. The
  // folder starts without a state file, and that reads as an empty map.
  temporario::Dados dados;
  EXPECT_TRUE(carregar_estado().empty());

  Mapa m;
  m["main"] = Geometria{1, 2, 1100, 760, false, false, 1};
  EXPECT_TRUE(gravar_estado(m).ok());
  EXPECT_EQ(temporario::ler(dados.arquivo("window-state.json")), texto_do_mapa(m));
  EXPECT_EQ(carregar_estado(), m);

  // Well-formed JSON whose entry is not an object. Loading gives an empty map here instead of
  // reporting an error to its caller.
  temporario::escrever(dados.arquivo("window-state.json"), "{\"main\": 1}");
  EXPECT_TRUE(carregar_estado().empty());
}

// ----- restoring -------------------------------------------------------------

TEST(GeometriaRestauracao, WhereAWindowOpens) {
  // The place and size the window has before restoring. It is the result when nothing was saved,
  // and it lends its position when the saved one cannot be used.
  const Retangulo atual{300, 200, 1100, 760};
  Geometria visivel{100, 100, 900, 700, false, false, 1};
  Geometria sumida{5000, 100, 900, 700, false, false, 2};
  Geometria maximizada{100, 100, 900, 700, true, false, 1};
  Geometria cheia{100, 100, 900, 700, true, true, 1};
  const std::vector<Retangulo> monitores{{0, 0, 1920, 1080}};

  auto a = alvo_da_restauracao(atual, 1, std::nullopt, monitores);
  EXPECT_TRUE(Igual(a.retangulo, atual));
  EXPECT_FALSE(a.maximizar || a.tela_cheia);

  a = alvo_da_restauracao(atual, 1, visivel, monitores);
  EXPECT_TRUE(Igual(a.retangulo, visivel.retangulo()));

  // Its monitor is gone: the default place, the saved size at today's scale.
  a = alvo_da_restauracao(atual, 1, sumida, monitores);
  // The saved 900 x 700 was measured at scale 2, so at scale 1 it becomes 450 x 350. The position
  // comes from atual, and the target takes today's scale.
  EXPECT_TRUE(Igual(a.retangulo, {300, 200, 450, 350}));
  EXPECT_EQ(a.fator, 1);
  // No monitors at all is handled like a vanished one: the position of atual with the saved size,
  // unchanged here because both scales are 1.
  a = alvo_da_restauracao(atual, 1, visivel, {});
  EXPECT_TRUE(Igual(a.retangulo, {300, 200, 900, 700}));

  a = alvo_da_restauracao(atual, 1, maximizada, monitores);
  EXPECT_TRUE(a.maximizar);
  EXPECT_FALSE(a.tela_cheia);
  // This entry has both flags set; full screen wins and the window is not maximised as well.
  a = alvo_da_restauracao(atual, 1, cheia, monitores);
  EXPECT_FALSE(a.maximizar);
  EXPECT_TRUE(a.tela_cheia);
}

// A window measured at scale 1 on one monitor whose work area starts 40 pixels down. The
// application keeps ownership of the window, so j stays valid for the whole test.
struct GeometriaJanela : ::testing::Test {
  temporario::Dados dados;
  falsos::AppFalso app;
  falsos::JanelaFalsa* j = nullptr;
  std::shared_ptr<Rastros> rastros = std::make_shared<Rastros>();
  void SetUp() override {
    // restaurar() is given only the application and the window, so the trace has to be registered
    // before it runs; the tests keep their own pointer to read the same object.
    app.registrar(rastros);
    framework::Monitor m;
    m.area = {0, 0, 1920, 1080};
    m.trabalho = {0, 40, 1920, 1040};
    app.monitores_ = {m};
    j = &app.abrir("main");
    j->medida = Retangulo{200, 150, 1100, 760};
    j->monitor_ = m;
  }
  // Replaces the whole state file with one entry for "main". The ASSERT leaves this helper, not
  // the calling test, although the failure is still reported.
  void salvar(const Geometria& g) {
    Mapa m;
    m["main"] = g;
    ASSERT_TRUE(gravar_estado(m).ok());
  }
};

TEST_F(GeometriaJanela, WithoutASavedEntryItKeepsItsPlaceAndSize) {
  EXPECT_EQ(restaurar(app, *j), Exibicao::Normal);
  EXPECT_TRUE(j->posicoes.empty());
  // The window is not moved, but its present rectangle is noted as firm, so a later save while
  // maximised has a normal rectangle to fall back on.
  EXPECT_EQ(rastros->copia("main")->firme, (Retangulo{200, 150, 1100, 760}));
}

TEST_F(GeometriaJanela, ASmallSavedEntryOpensAtTheMinimum) {
  salvar({100, 100, 300, 200, false, false, 1});
  EXPECT_EQ(restaurar(app, *j), Exibicao::Normal);
  ASSERT_EQ(j->posicoes.size(), 1u);
  // The position already fits the work area, so only the size changes, from 300 x 200 to the
  // minimum.
  EXPECT_TRUE(Igual(j->posicoes[0], {100, 100, 480, 400}));
}

TEST_F(GeometriaJanela, AMaximisedEntryIsMaximisedWhileHiddenAndAgainOnceShown) {
  salvar({100, 100, 900, 700, true, false, 1});
  const Exibicao e = restaurar(app, *j);
  EXPECT_EQ(e, Exibicao::Maximizada);
  EXPECT_TRUE(j->maximizada_);
  auto r = rastros->copia("main");
  // The saved normal rectangle is put into the trace as firm at once, without the 800 ms wait, and
  // ultimo stays empty as for any maximised trace. Closing the window still maximised can then
  // save its normal size again.
  EXPECT_EQ(r->firme, (Retangulo{100, 100, 900, 700}));
  EXPECT_TRUE(r->maximizada);
  EXPECT_FALSE(r->ultimo);

  // Plays a window that lost its maximised state while being shown; applying the Exibicao returned
  // earlier must bring it back.
  j->maximizada_ = false;
  aplicar_exibicao(*j, e);
  EXPECT_TRUE(j->maximizada_);
}

TEST_F(GeometriaJanela, AFullScreenEntryCoveringTheAreaGetsTheDefaultSize) {
  salvar({0, 40, 1920, 1040, false, true, 1});
  const Exibicao e = restaurar(app, *j);
  EXPECT_EQ(e, Exibicao::TelaCheia);
  ASSERT_EQ(j->posicoes.size(), 1u);
  // The saved rectangle fills the work area, so the 0.9 rule replaces it: x is (1920 - 1100) / 2 =
  // 410 and y is 40 + (1040 - 760) / 2 = 180, with the 40 being the top of the work area.
  EXPECT_TRUE(Igual(j->posicoes[0], {410, 180, 1100, 760}));
  aplicar_exibicao(*j, e);
  EXPECT_TRUE(j->cheia_);
}

TEST_F(GeometriaJanela, AWindowThatCannotBeMeasuredIsLeftAlone) {
  salvar({100, 100, 900, 700, true, false, 1});
  // Without a measurement the saved entry is not applied at all: no move, no maximising, and the
  // answer is Normal even though the entry says otherwise.
  j->medida.reset();
  EXPECT_EQ(restaurar(app, *j), Exibicao::Normal);
  EXPECT_TRUE(j->posicoes.empty());
  EXPECT_FALSE(j->maximizada_);
}

TEST_F(GeometriaJanela, PositionsAreLogicalAndRoundedOnlyWhenMoved) {
  j->fator_ = 2;
  j->medida = Retangulo{100, 100, 500, 400};  // physical 200, 200, 1000, 800
  // The arguments are the present and the wanted rectangle, both physical, and the scale. The
  // wanted one is off by at most 0.4 of a pixel, so no move is requested.
  aplicar(*j, {200, 200, 1000, 800}, {200.4, 199.6, 1000.3, 800}, 2);
  EXPECT_TRUE(j->posicoes.empty());
  aplicar(*j, {200, 200, 1000, 800}, {200, 200, 1200, 900}, 2);
  ASSERT_EQ(j->posicoes.size(), 1u);
  EXPECT_TRUE(Igual(j->posicoes[0], {100, 100, 600, 450}));
  // Rounding happens in physical pixels, before dividing by the scale: 301.5 becomes 302 and then
  // 151, and -2.5 becomes -3 and then -1.5. Dividing first would give other values.
  aplicar(*j, {200, 200, 1200, 900}, {301.5, -2.5, 1200, 900}, 2);
  EXPECT_TRUE(Igual(j->posicoes[1], {151, -1.5, 600, 450}));
}

TEST(GeometriaCoordenada, RoundsHalfAwayFromZeroWithinThe32BitRange) {
  EXPECT_EQ(coordenada_inteira(2.5), 3);
  EXPECT_EQ(coordenada_inteira(-2.5), -3);
  // Values out of range stop at the limits of a signed 32-bit integer, and NaN becomes 0, so the
  // result can be converted to such an integer.
  EXPECT_EQ(coordenada_inteira(1e12), 2147483647.0);
  EXPECT_EQ(coordenada_inteira(-1e12), -2147483648.0);
  EXPECT_EQ(coordenada_inteira(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST_F(GeometriaJanela, RegisteringMeasuresInPhysicalPixels) {
  j->fator_ = 2;
  j->medida = Retangulo{10, 20, 600, 400};
  auto g = registrar(app, *j, std::nullopt);
  ASSERT_TRUE(g);
  // The logical {10, 20, 600, 400} is multiplied by 2 and the scale is stored beside it, so that a
  // later restore can convert the size for another monitor. A window that cannot be measured gives
  // no record.
  EXPECT_EQ(*g, (Geometria{20, 40, 1200, 800, false, false, 2}));
  j->medida.reset();
  EXPECT_FALSE(registrar(app, *j, std::nullopt));
}

}  // namespace
