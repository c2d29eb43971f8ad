// Host texts that reach the screen follow the interface language: each one
// exists in Portuguese and in English, and the English one is English.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "alcance/leitura.hpp"
#include "alcance/textos.hpp"
#include "atualizacao/textos.hpp"
#include "chamador.hpp"
#include "comandos_das_prefs/textos.hpp"
#include "configuracao/textos.hpp"
#include "despacho/erros.hpp"
#include "despacho/textos.hpp"
#include "editor/textos.hpp"
#include "escrita/diff.hpp"
#include "escrita/textos.hpp"
#include "framework/textos.hpp"
#include "idioma_forcado.hpp"
#include "impressao/textos.hpp"
#include "janelas/textos.hpp"
#include "lib/abrir_externo.hpp"
#include "lib/textos.hpp"
#include "links/entrega.hpp"
#include "links/textos.hpp"
#include "login/textos.hpp"
#include "marcas/caminho.hpp"
#include "marcas/textos.hpp"
#include "platform/textos.hpp"

namespace {

using platform::Frase;

// The span only points at a module's own table; nothing is copied.
struct Modulo {
  const char* nome;
  std::span<const Frase* const> frases;
};

// The list is kept by hand: a module's texts are checked by the two table tests only once its
// FRASES is added here.
const Modulo MODULOS[] = {
    {"platform", platform::FRASES}, {"framework", framework::FRASES}, {"despacho", despacho::FRASES},
    {"configuracao", configuracao::FRASES}, {"alcance", alcance::FRASES}, {"escrita", escrita::FRASES},
    {"marcas", marcas::FRASES}, {"links", links::FRASES}, {"janelas", janelas::FRASES}, {"lib", lib::FRASES},
    {"login", login::FRASES},
    {"impressao", impressao::FRASES},
    {"editor", editor::FRASES},
    {"atualizacao", atualizacao::FRASES},
    {"comandos_das_prefs", comandos_das_prefs::FRASES},
};

// Counts the places a value goes into. The search resumes two bytes on, past the pair just found,
// so "{} de {}" gives 2.
std::size_t lacunas(std::string_view t) {
  std::size_t n = 0;
  for (auto p = t.find("{}"); p != std::string_view::npos; p = t.find("{}", p + 2)) ++n;
  return n;
}

// Letters with the accents Portuguese uses; English texts here have none
// (typographic quotes and dashes are not letters and are allowed).
bool tem_acento_portugues(std::string_view t) {
  // Kept as strings because in UTF-8 each of these letters takes more than one byte; testing for
  // any byte above ASCII would also reject the typographic quotes.
  static const char* const ACENTOS[] = {"á", "à", "â", "ã", "é", "ê", "í", "ó", "ô", "õ", "ú", "ç",
                                        "Á", "À", "Â", "Ã", "É", "Ê", "Í", "Ó", "Ô", "Õ", "Ú", "Ç"};
  return std::any_of(std::begin(ACENTOS), std::end(ACENTOS),
                     [&](const char* a) { return t.find(a) != std::string_view::npos; });
}

// Words that are Portuguese and never English.
std::vector<std::string> palavras_portuguesas(std::string_view t) {
  // Matching is on whole lower-case words, so an English text that contains "OS" or a name ending
  // in ".com" is reported too, through "os" and "com". Entries have no accents, since an accented
  // letter ends a word in the loop below.
  static const std::set<std::string> PALAVRAS = {
      "nao",   "arquivo", "arquivos", "pasta", "caminho", "janela",  "voce",   "sem",     "para",  "com",
      "uma",   "um",      "de",       "da",    "em",      "ou",      "foi",    "esta",    "mais",  "nada",
      "disco", "leitura", "gravar",   "ler",   "pelo",    "muitos",  "demais", "aplicativo", "nenhum",
      "nem",   "erro",    "que",     "se",       "os",    "dos",     "das",     "ao",     "sistema", "limite",
      "desconhecido", "recortar", "copiar", "colar", "selecionar", "tudo"};
  std::vector<std::string> achadas;
  std::string palavra;
  // Ends the current word. Several separators in a row are harmless: the word is then empty, and
  // the empty string is not in the set.
  auto fechar = [&] {
    if (PALAVRAS.count(palavra)) achadas.push_back(palavra);
    palavra.clear();
  };
  for (char c : t) {
    // A menu item's "_" marks its key inside a word.
    if (c == '_') continue;
    // The cast is needed because isalpha and tolower are undefined for negative values, which the
    // bytes of an accented letter have where char is signed.
    if (std::isalpha(static_cast<unsigned char>(c))) palavra += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else fechar();
  }
  // The last word has no separator after it when the text ends in a letter; without this call it
  // would not be checked.
  fechar();
  return achadas;
}

TEST(Textos, EveryTableTextHasAnEnglishVersionThatIsEnglish) {
  std::size_t total = 0;
  for (const Modulo& m : MODULOS) {
    for (const Frase* f : m.frases) {
      SCOPED_TRACE(std::string(m.nome) + ": " + std::string(f->pt));
      ++total;
      EXPECT_FALSE(f->pt.empty());
      EXPECT_FALSE(f->en.empty());
      EXPECT_NE(f->en, f->pt) << "the English text is the Portuguese one";
      EXPECT_FALSE(tem_acento_portugues(f->en)) << f->en;
      EXPECT_EQ(palavras_portuguesas(f->en), std::vector<std::string>{}) << f->en;
      // With fewer places in one language a value would be lost there; with more, a gap would be
      // left in the sentence.
      EXPECT_EQ(lacunas(f->en), lacunas(f->pt)) << "both versions take the same values";
    }
  }
  // A floor, so that tables which came out empty do not pass unnoticed.
  EXPECT_GT(total, 60u);
}

// The word check itself: the Portuguese versions it guards against are caught.
TEST(Textos, ThePortugueseVersionsWouldBeCaught) {
  for (const Modulo& m : MODULOS) {
    for (const Frase* f : m.frases) {
      SCOPED_TRACE(std::string(m.nome) + ": " + std::string(f->pt));
      // One sign is enough. A new Portuguese text with no accent and no listed word fails here,
      // which shows that the same text left in the English place would go unnoticed; add one of
      // its words to PALAVRAS.
      EXPECT_TRUE(tem_acento_portugues(f->pt) || !palavras_portuguesas(f->pt).empty());
    }
  }
}

TEST(Textos, AFraseReadsInTheLanguageOfTheMomentAndFillsItsPlaces) {
  constexpr Frase f{"{} de {}", "{} of {}"};
  {
    // False forces English and true forces Portuguese. The same object f is read under both, so
    // the language must be chosen at the time of reading.
    IdiomaForcado en(false);
    EXPECT_EQ(std::string_view(f), "{} of {}");
    EXPECT_EQ(f.com({"1", "2"}), "1 of 2");
  }
  {
    IdiomaForcado pt(true);
    EXPECT_EQ(std::string_view(f), "{} de {}");
    EXPECT_EQ(f.com({"1", "2"}), "1 de 2");
  }
  // A value is not searched again; missing values leave nothing behind.
  EXPECT_EQ(f.com({"{}", "x"}, false), "{} of x");
  // The explicit false picks English by itself, with no language forced. The second place has no
  // value and becomes empty, which leaves the space after "of".
  EXPECT_EQ(f.com({"a"}, false), "a of ");
}

struct TextosNaTela : chamador::ComRaiz {};

// Representative errors of each kind, through the functions that make them,
// in both languages.
TEST_F(TextosNaTela, ErrorsFollowTheInterfaceLanguage) {
  const std::string grande = arquivo("grande.log", "");
  // 37.5 × 1,048,576 bytes, above the 25 MB limit. The size alone decides, so no content has to be
  // written.
  std::filesystem::resize_file(grande, 39321600);  // 37.5 MB, sparse
  const std::string sem_extensao = arquivo("LEIAME", "x");
  // Never created, but inside the allowed root, so the answer is about a missing file and not
  // about the fence.
  const std::string sumido = raiz + "/secret.md";

  struct Caso {
    const char* nome;
    // A function and not a finished string: the text takes its language when it is made, so it has
    // to be made again under each language.
    std::function<std::string()> texto;
    std::string pt, en;
  };
  auto mensagem = [this](const std::string& caminho) {
    // Without a mensagem field the text becomes "?", so the comparison fails with a readable value
    // instead of an exception.
    return [this, caminho] { return ler(caminho).valor.value("mensagem", std::string("?")); };
  };
  auto abrir_externo = [](std::string url) {
    return [url] {
      // A new object for each call, so that nothing kept from the English round can affect the
      // Portuguese one. The opener passed to abrir reports success, which means a URL that got
      // past the check would show up as "(aberto)".
      lib::AberturaExterna a([] { return std::chrono::steady_clock::now(); }, [](std::string_view) {});
      const auto aberto = a.abrir(url, [](const std::string&) { return platform::Feito{}; });
      return aberto.ok() ? std::string("(aberto)") : aberto.erro();
    };
  };
  // The fence row takes its two versions from the phrase itself, so it checks which one is chosen
  // and not the wording; the other rows spell out the whole text. The size keeps its decimal point
  // in both languages: 37.5, not 37,5.
  const Caso casos[] = {
      {"missing file", mensagem(sumido), "secret.md não está mais lá: foi movido, renomeado ou apagado.",
       "secret.md is no longer there: it was moved, renamed or deleted."},
      {"no permission", [] { return alcance::mensagem_de_erro_de_leitura(EACCES, "/x/secret.md"); },
       "Sem permissão para ler secret.md.", "No permission to read secret.md."},
      {"too large", mensagem(grande), "Arquivo grande demais (37.5 MB). Limite: 25 MB.",
       "File too large (37.5 MB). Limit: 25 MB."},
      {"outside the fence", mensagem("/etc/hostname"), std::string(alcance::FORA_DAS_RAIZES.pt),
       std::string(alcance::FORA_DAS_RAIZES.en)},
      {"read cut short",
       [] { return despacho::json(despacho::erro_de_interrupcao(despacho::TipoDeErro::Leitura))["mensagem"].get<std::string>(); },
       "A leitura não chegou ao fim.", "The read did not finish."},
      {"internal failure",
       [] { return despacho::json(despacho::falha_interna(despacho::TipoDeErro::Texto, "kl_x", "boom")).get<std::string>(); },
       "Falha interna em kl_x: boom", "Internal failure in kl_x: boom"},
      {"diff header",
       [] { return escrita::diff_unificado("a\n", "b\n", [] { return std::chrono::steady_clock::now(); }); },
       "--- disco\n+++ editor\n@@ -1 +1 @@\n-a\n+b\n", "--- disk\n+++ editor\n@@ -1 +1 @@\n-a\n+b\n"},
      {"marks of a path not UTF-8",
       [] { return marcas::depuracao(*marcas::recusar_caminho_sem_texto("/tmp/\xff.md")); },
       R"(Io { msg: "o caminho tem bytes que não são UTF-8; marcações não se guardam para ele" })",
       R"(Io { msg: "the path has bytes that are not UTF-8; marks are not kept for it" })"},
      {"system app, no extension", [sem_extensao] { return links::tipo_entregavel(sem_extensao).value_or("-"); },
       "O Kelvaro não abre arquivo sem extensão no app do sistema.",
       "Kelvaro does not open a file without an extension in the system's app."},
      {"browser, not the web", abrir_externo("file:///etc/passwd"), "Só http e https são abertos no navegador.",
       "Only http and https are opened in the browser."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    {
      // Each language has a block of its own, so the English setting has ended before the
      // Portuguese one begins. The text must be made inside the block for the setting to reach it.
      IdiomaForcado en(false);
      EXPECT_EQ(c.texto(), c.en);
    }
    {
      IdiomaForcado pt(true);
      EXPECT_EQ(c.texto(), c.pt);
    }
  }
}

}  // namespace
