// Large answers cross to the page in the compact form: whatever goes in must
// come back byte for byte, and a damaged body must be refused, not misread.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "framework/compacto.hpp"

namespace {

using framework::compactar;
using framework::descompactar;

std::string linhas_de_log(std::size_t n) {
  std::string s;
  std::mt19937 g(7);
  for (std::size_t i = 0; i < n; ++i) {
    s += "2024-05-0" + std::to_string(i % 9 + 1) + "T10:" + std::to_string(g() % 60) + " INFO  [worker-" +
         std::to_string(g() % 32) + "] GET /api/v2/item/" + std::to_string(g() % 100000) + " status=200 ação ✓\n";
  }
  return s;
}

std::string aleatorio(std::size_t n, uint32_t semente) {
  std::mt19937 g(semente);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
}

TEST(Compacto, DevolveOsMesmosBytes) {
  const std::string log = linhas_de_log(40000);  // several blocks
  std::string repetido(700000, 'a');             // long runs and overlapping copies
  std::string misto = aleatorio(300000, 3);
  for (std::size_t i = 0; i < misto.size(); i += 1000) misto.replace(i, 200, std::string(200, 'x'));
  // A repeat that starts just before a block boundary and one that reaches
  // back almost the whole distance the form allows.
  std::string fronteira = aleatorio(70000, 9);
  fronteira = fronteira + fronteira.substr(4000, 65000) + fronteira + std::string(200000, 'q') + fronteira;
  const struct {
    const char* nome;
    const std::string& dados;
  } casos[] = {{"log", log}, {"repetido", repetido}, {"misto", misto}, {"fronteira", fronteira}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    for (unsigned threads : {1u, 3u, 0u}) {
      auto pacote = compactar(c.dados, threads);
      ASSERT_TRUE(pacote);
      EXPECT_LT(pacote->size(), c.dados.size());
      auto volta = descompactar(*pacote);
      ASSERT_TRUE(volta);
      EXPECT_TRUE(*volta == c.dados);
    }
  }
  EXPECT_LT(compactar(log)->size(), log.size() / 2);
}

TEST(Compacto, NaoCompactaOQueNaoGanha) {
  EXPECT_FALSE(compactar(""));
  EXPECT_FALSE(compactar("curto"));
  EXPECT_FALSE(compactar(aleatorio(600000, 5)));
}

TEST(Compacto, RecusaPacoteDanificado) {
  const std::string dados = linhas_de_log(3000);
  const std::string pacote = *compactar(dados, 1);
  ASSERT_TRUE(descompactar(pacote));
  // Cut anywhere, or with a byte more: never a text.
  for (std::size_t corte : {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{15}, pacote.size() / 2,
                            pacote.size() - 1}) {
    EXPECT_FALSE(descompactar(pacote.substr(0, corte))) << corte;
  }
  EXPECT_FALSE(descompactar(pacote + "x"));
  // A total that disagrees with the blocks.
  std::string total = pacote;
  total[0] = static_cast<char>(total[0] + 1);
  EXPECT_FALSE(descompactar(total));
  // Flipped bytes in the packed body: refused, or (when the flip stays within
  // a literal) a text of the same length; never a read outside the output.
  std::mt19937 g(11);
  for (int i = 0; i < 2000; ++i) {
    std::string d = pacote;
    d[16 + g() % (d.size() - 16)] ^= static_cast<char>(1u << (g() % 8));
    auto r = descompactar(d);
    if (r) {
      EXPECT_EQ(r->size(), dados.size());
    }
  }
}

}  // namespace
