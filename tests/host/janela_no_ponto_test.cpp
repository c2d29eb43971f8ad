/*
 * Checks which window is answered for a point on the screen, given a list of windows, the calling
 * window's label and a stacking order. Most tests build the list by hand and supply the order
 * through a fake, so no display is involved. Windows that contain the point are candidates, and
 * the stacking order matters only when there are several. The last test covers the other half,
 * reading that list from an application.
 */
#include "janelas/janela_no_ponto.hpp"

#include <gtest/gtest.h>

#include "falsos.hpp"

namespace {

using janelas::JanelaNaTela;

// Both lists run from the top window down. An unset gerenciador stands for no window manager,
// while an empty one is a list that places nobody; the two lead to different paths.
struct PilhaFalsa : janelas::Empilhamento {
  std::optional<std::vector<std::uint64_t>> gerenciador;
  std::vector<std::uint64_t> servidor;
  // Counts reads from inside a const method, so tests can prove that the server was not consulted.
  mutable int leituras_do_servidor = 0;
  std::optional<std::vector<std::uint64_t>> do_gerenciador() const override { return gerenciador; }
  std::vector<std::uint64_t> do_servidor() const override {
    ++leituras_do_servidor;
    return servidor;
  }
};

JanelaNaTela janela(std::string rotulo, framework::Retangulo moldura, std::uint64_t id, double fator = 1) {
  return {std::move(rotulo), true, false, fator, moldura, id};
}

std::optional<std::string> no_ponto(const std::vector<JanelaNaTela>& js, double x, double y,
                                    const std::string& chamadora, const PilhaFalsa& pilha = {}) {
  return janelas::janela_no_ponto(js, x, y, chamadora, pilha);
}

// "main" at the origin and "w2" overlapping its lower right quarter.
std::vector<JanelaNaTela> sobrepostas() {
  // The rectangles share x from 400 to 800 and y from 300 to 600, so the point (500, 400) used
  // below lies in both.
  return {janela("main", {0, 0, 800, 600}, 11), janela("w2", {400, 300, 800, 600}, 22)};
}

// When the caller itself is on top the answer is null, not the window beneath it. An empty manager
// list still keeps the server's list from being used: with {22, 11} there, the answer is main, the
// first enumerated, and not w2.
TEST(JanelaNoPonto, OverlappingWindowsAnswerTheOneOnTopUnlessItIsTheCaller) {
  struct Caso {
    std::optional<std::vector<std::uint64_t>> gerenciador;
    std::vector<std::uint64_t> servidor;
    std::string chamadora;
    std::optional<std::string> esperado;
  };
  const std::vector<Caso> casos = {
      // The window manager's list rules; ids of other programs' windows are
      // stepped over.
      {std::vector<std::uint64_t>{99, 22, 11}, {11, 22}, "main", "w2"},
      {std::vector<std::uint64_t>{99, 22, 11}, {11, 22}, "w2", std::nullopt},
      {std::vector<std::uint64_t>{11, 22}, {}, "w2", "main"},
      {std::vector<std::uint64_t>{11, 22}, {}, "main", std::nullopt},
      // No window manager: the server's order of the root's children.
      {std::nullopt, {22, 11}, "main", "w2"},
      {std::nullopt, {11, 22, 5}, "w2", "main"},
      // Neither list places a candidate: the first in enumeration order.
      {std::vector<std::uint64_t>{}, {22, 11}, "w2", "main"},
      {std::nullopt, {}, "main", std::nullopt},
      {std::nullopt, {}, "w3", "main"},
  };
  for (const auto& c : casos) {
    PilhaFalsa pilha;
    pilha.gerenciador = c.gerenciador;
    pilha.servidor = c.servidor;
    EXPECT_EQ(no_ponto(sobrepostas(), 500, 400, c.chamadora, pilha), c.esperado)
        << c.chamadora << " servidor " << c.servidor.size();
    if (c.gerenciador) EXPECT_EQ(pilha.leituras_do_servidor, 0);
  }
}

TEST(JanelaNoPonto, ASingleWindowUnderThePointNeedsNoStackingOrder) {
  PilhaFalsa pilha;
  EXPECT_EQ(no_ponto(sobrepostas(), 100, 100, "w2", pilha), "main");
  EXPECT_EQ(no_ponto(sobrepostas(), 1100, 850, "main", pilha), "w2");
  EXPECT_EQ(no_ponto(sobrepostas(), 1300, 10, "main", pilha), std::nullopt);
  // No manager list is set here, so a needed stacking order would have shown up as a server read.
  EXPECT_EQ(pilha.leituras_do_servidor, 0);
  // With one window open every answer is null.
  EXPECT_EQ(no_ponto({janela("main", {0, 0, 800, 600}, 11)}, 100, 100, "main"), std::nullopt);
}

TEST(JanelaNoPonto, TheRectangleIsInLogicalPixelsWithEveryEdgeInside) {
  // Physical (300, 150), 1500 x 900 at scale 1.5: logical (200, 100) to (1200, 700).
  const std::vector<JanelaNaTela> js = {janela("w2", {300, 150, 1500, 900}, 22, 1.5)};
  struct Caso {
    double x, y;
    bool dentro;
  };
  for (const auto& c : std::vector<Caso>{{200, 100, true},
                                         {1200, 700, true},
                                         {1200, 100, true},
                                         {700, 400, true},
                                         {199.9, 400, false},
                                         {1200.1, 400, false},
                                         {700, 99.9, false},
                                         {700, 700.1, false},
                                         // read at scale 1 it would hold these
                                         {1500, 800, false}}) {
    // With w2 as the only window and main as the caller, null can only mean that the point is
    // outside.
    EXPECT_EQ(no_ponto(js, c.x, c.y, "main"), c.dentro ? std::optional<std::string>("w2") : std::nullopt)
        << c.x << "," << c.y;
  }
  // A scale factor that cannot be used counts as 1.
  EXPECT_EQ(no_ponto({janela("w2", {300, 150, 1500, 900}, 22, 0)}, 1500, 800, "main"), "w2");
}

// Takes the windows under the point away one at a time, so each answer moves on to the next one
// left in the stack.
TEST(JanelaNoPonto, HiddenMinimisedAndUnmeasuredWindowsAreNotThere) {
  PilhaFalsa pilha;
  pilha.gerenciador = std::vector<std::uint64_t>{22, 33, 11};
  auto js = sobrepostas();
  js.push_back(janela("w3", {0, 0, 2000, 2000}, 33));
  // w2 on top at the point.
  EXPECT_EQ(no_ponto(js, 500, 400, "main", pilha), "w2");
  js[1].minimizada = true;
  EXPECT_EQ(no_ponto(js, 500, 400, "main", pilha), "w3");
  js[2].visivel = false;
  EXPECT_EQ(no_ponto(js, 500, 400, "main", pilha), std::nullopt);
  js[0].moldura.reset();
  // The caller becomes w9 because main as caller would give null even with its frame still in
  // place.
  EXPECT_EQ(no_ponto(js, 500, 400, "w9", pilha), std::nullopt);
}

// Unlike the caller, a preferences window on top does not end the search: it is passed over and
// the window below it can answer.
TEST(JanelaNoPonto, ThePreferencesWindowIsNeverAnswered) {
  PilhaFalsa pilha;
  pilha.gerenciador = std::vector<std::uint64_t>{44, 22, 11};
  auto js = sobrepostas();
  js.push_back(janela("prefs", {450, 350, 400, 300}, 44));
  // Over prefs and w2: the document window under the preferences window.
  EXPECT_EQ(no_ponto(js, 500, 400, "main", pilha), "w2");
  // Over prefs alone: nothing.
  EXPECT_EQ(no_ponto({janela("prefs", {0, 0, 400, 300}, 44)}, 100, 100, "main", pilha), std::nullopt);
}

TEST(JanelaNoPonto, TheStackWalkIsBounded) {
  // The walk gives up after ten thousand windows and falls back on the
  // enumeration order.
  for (std::size_t estranhas : {9999u, 10000u}) {
    PilhaFalsa pilha;
    // Id 7 belongs to no window in the list, so these entries only use up steps. With 9999 of
    // them, w2 is the ten thousandth entry and is still found; with one more it is out of reach,
    // and main wins as the first enumerated.
    std::vector<std::uint64_t> ordem(estranhas, 7);
    ordem.push_back(22);
    ordem.push_back(11);
    pilha.gerenciador = ordem;
    EXPECT_EQ(no_ponto(sobrepostas(), 500, 400, "w9", pilha), estranhas < 10000 ? "w2" : "main");
  }
}

// The frame is copied in physical pixels next to the factor, not divided by it. Hidden or
// unmeasured windows stay in the list, with their state recorded, and are not dropped at this
// stage.
TEST(JanelaNoPonto, WindowsAreReadFromTheApplication) {
  falsos::AppFalso app;
  auto& m = app.abrir("main");
  m.visivel_ = true;
  m.fator_ = 2;
  m.moldura_ = framework::Retangulo{0, 0, 1600, 1200};
  m.id_ = 11;
  auto& w = app.abrir("w2");
  w.minimizada_ = true;
  const auto js = janelas::janelas_na_tela(app);
  ASSERT_EQ(js.size(), 2u);
  EXPECT_EQ(js[0].rotulo, "main");
  EXPECT_TRUE(js[0].visivel);
  EXPECT_EQ(js[0].fator, 2);
  EXPECT_EQ(js[0].moldura, (framework::Retangulo{0, 0, 1600, 1200}));
  EXPECT_EQ(js[0].id_nativo, 11u);
  EXPECT_EQ(js[1].rotulo, "w2");
  EXPECT_FALSE(js[1].visivel);
  EXPECT_TRUE(js[1].minimizada);
  EXPECT_FALSE(js[1].moldura);
}

}  // namespace
