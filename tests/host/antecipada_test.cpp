/*
 * Checks that a file read ahead is handed over once, for its own path, and not after the file or
 * its link has changed. Each test fills `estado` through antecipar, then takes the result directly
 * or through the ordinary read command. The app shares that same object, so it must be registered
 * before a read starts.
 */
#include "alcance/antecipada.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "chamador.hpp"

namespace {

namespace fs = std::filesystem;
using framework::Json;

// The first file of the command line, read while the page loads, and what
// the page's own read of it then answers.
struct LeituraAntecipada : chamador::ComRaiz {
  std::shared_ptr<alcance::LeituraAntecipada> estado = std::make_shared<alcance::LeituraAntecipada>();
  void SetUp() override {
    ComRaiz::SetUp();
    app.registrar(estado);
  }
  void antecipar(const std::string& c) {
    alcance::antecipar_leitura(app, c);
    // Waiting on the flag under the lock also works when the read finished before the wait began.
    std::unique_lock lk(estado->trava);
    estado->pronta_cv.wait(lk, [&] { return estado->pronta; });
  }
};

TEST_F(LeituraAntecipada, HandedOverOnceForItsOwnPathAsAReadWouldAnswer) {
  const std::string c = arquivo("grande.log", "linha 1\nlinha 2\n");
  // Read before anything is kept, as the reference for both ways of taking the result.
  const auto direta = ler(c);
  ASSERT_TRUE(direta.ok);
  antecipar(c);
  auto p = alcance::tomar_leitura_antecipada(app, c);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(Json::parse(p->texto), direta.valor);
  EXPECT_FALSE(alcance::tomar_leitura_antecipada(app, c).has_value()) << "only once";

  // Asked through the command, the answer is the same.
  antecipar(c);
  const auto r = ler(c);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.valor, direta.valor);
  EXPECT_FALSE(alcance::tomar_leitura_antecipada(app, c).has_value());
}

TEST_F(LeituraAntecipada, AFileChangedSinceIsReadAgain) {
  const std::string c = arquivo("a.md", "antes");
  antecipar(c);
  // The new text differs in length as well as in time.
  temporario::escrever(c, "depois, mais longo");
  const auto r = ler(c);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["text"], "depois, mais longo");
}

TEST_F(LeituraAntecipada, ALinkSwappedToTheOutsideIsRefusedNotAnsweredFromTheEarlierRead) {
  const std::string dentro = arquivo("dentro.txt", "permitido");
  const std::string fora = pasta / "fora.txt";
  temporario::escrever(fora, "segredo");
  const std::string link = raiz + "/link.txt";
  fs::create_symlink(dentro, link);
  antecipar(link);
  fs::remove(link);
  fs::create_symlink(fora, link);
  const auto r = ler(link);
  EXPECT_FALSE(r.ok);
  // Searches the whole answer, so neither text may appear even inside an error message.
  EXPECT_EQ(r.valor.dump().find("segredo"), std::string::npos);
  EXPECT_EQ(r.valor.dump().find("permitido"), std::string::npos);
}

TEST_F(LeituraAntecipada, NothingIsKeptForAFolderOrAfterAnotherPathIsReadFirst) {
  antecipar(raiz);
  // The read of a folder still reports itself ready, but leaves no path behind.
  EXPECT_TRUE(estado->caminho.empty());
  EXPECT_FALSE(alcance::tomar_leitura_antecipada(app, raiz).has_value());

  const std::string a = arquivo("a.txt", "a");
  const std::string b = arquivo("b.txt", "b");
  antecipar(a);
  // Reading another file first discards what was kept for `a`.
  ASSERT_TRUE(ler(b).ok);
  EXPECT_FALSE(alcance::tomar_leitura_antecipada(app, a).has_value());
  EXPECT_TRUE(estado->caminho.empty());
}

}  // namespace
