// What a window's page reports it shows, which the host keeps to give the
// window back after its page died: bounded by what a window can show, so a
// page cannot make the host keep, reopen and log megabytes of paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chamador.hpp"
#include "janelas/conteudo.hpp"

namespace {

using framework::Json;
using testing::HasSubstr;

class ConteudoDaJanela : public chamador::Comandos {
 protected:
  ConteudoDaJanela() { app.registrar(conteudo); }

  chamador::Resposta relatar(const std::vector<std::string>& raizes, const std::vector<std::string>& arquivos) {
    return chamar("kl_set_window_contents", Json{{"roots", raizes}, {"files", arquivos}});
  }
  std::optional<janelas::Conteudo> guardado() {
    std::lock_guard lk(conteudo->trava);
    auto it = conteudo->por_rotulo.find("main");
    if (it == conteudo->por_rotulo.end()) return std::nullopt;
    return it->second;
  }

  std::shared_ptr<janelas::ConteudoDasJanelas> conteudo = std::make_shared<janelas::ConteudoDasJanelas>();
};

std::vector<std::string> caminhos(std::size_t n, std::size_t tamanho = 12) {
  std::vector<std::string> r;
  for (std::size_t i = 0; i < n; ++i) {
    std::string c = "/p/" + std::to_string(i) + "/";
    c.resize(std::max(tamanho, c.size()), 'x');
    r.push_back(std::move(c));
  }
  return r;
}

TEST_F(ConteudoDaJanela, AReportLongerThanAWindowCanShowIsRefusedWhole) {
  ASSERT_TRUE(relatar({"/proj"}, {"/proj/a.md"}).ok);
  const janelas::Conteudo antes{{"/proj"}, {"/proj/a.md"}};
  struct Caso {
    const char* nome;
    std::vector<std::string> raizes, arquivos;
    const char* chave;
    std::size_t teto;
  };
  const Caso casos[] = {
      {"more files than the tab bar holds", {}, caminhos(janelas::TETO_DE_ARQUIVOS + 1), "files",
       janelas::TETO_DE_ARQUIVOS},
      {"more folders than the reading scope keeps", caminhos(janelas::TETO_DE_RAIZES + 1), {}, "roots",
       janelas::TETO_DE_RAIZES},
      {"hundreds of both, of 30 KB each", caminhos(400, 30000), caminhos(400, 30000), "roots",
       janelas::TETO_DE_RAIZES},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    temporario::ErroPadrao log;
    const auto r = relatar(c.raizes, c.arquivos);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, "invalid args `" + std::string(c.chave) +
                           "` for command `kl_set_window_contents`: more than " + std::to_string(c.teto) + " entries");
    // The last report that was whole stands.
    EXPECT_EQ(guardado(), antes);
    EXPECT_EQ(log.texto(), "");
  }
  // At the ceilings, the report is kept.
  ASSERT_TRUE(relatar(caminhos(janelas::TETO_DE_RAIZES), caminhos(janelas::TETO_DE_ARQUIVOS)).ok);
  EXPECT_EQ(guardado(), (janelas::Conteudo{caminhos(janelas::TETO_DE_RAIZES), caminhos(janelas::TETO_DE_ARQUIVOS)}));
}

TEST_F(ConteudoDaJanela, APathLongerThanTheSystemOpensIsLeftOutAndLoggedCutShort) {
  const std::string no_teto = "/" + std::string(PATH_MAX - 1, 'a');
  const std::string longo = "/" + std::string(30000, 'b');
  const std::string acima = "/" + std::string(PATH_MAX, 'c');
  std::string log;
  {
    temporario::ErroPadrao capturado;
    ASSERT_TRUE(relatar({"/proj", longo}, {no_teto, acima, "/proj/a.md"}).ok);
    log = capturado.texto();
  }
  EXPECT_EQ(guardado(), (janelas::Conteudo{{"/proj"}, {no_teto, "/proj/a.md"}}));
  // One line for the report, naming how many and the first, cut.
  EXPECT_THAT(log, testing::StartsWith("[janela] main: 2 caminho(s) acima de " + std::to_string(PATH_MAX) +
                                       " bytes deixado(s) de fora: /bbbb"));
  EXPECT_THAT(log, testing::EndsWith("b…\n"));
  EXPECT_LT(log.size(), 400u);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// What the page of a window reopens goes through the fence like any path: a
// refused one of megabytes is named in the log no longer than any real path.
TEST_F(ConteudoDaJanela, TheFenceLogsARefusedPathNoLongerThanAnyRealOne) {
  const std::string longo = "/" + std::string(30000, 'd') + "/a.txt";
  std::string log;
  {
    temporario::ErroPadrao capturado;
    EXPECT_FALSE(chamar("kl_read_file", Json{{"path", longo}}).ok);
    log = capturado.texto();
  }
  EXPECT_THAT(log, testing::StartsWith("[alcance] fora das raízes autorizadas: /ddd"));
  EXPECT_THAT(log, testing::EndsWith("d…\n"));
  EXPECT_LT(log.size(), static_cast<std::size_t>(PATH_MAX) + 100);
}

}  // namespace
