// The print command: the page setup it asks the window for, the header it
// insists on, and where a print goes under automation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "chamador.hpp"
#include "idioma_forcado.hpp"
#include "impressao/comandos.hpp"
#include "framework/mensagem.hpp"
#include "impressao/pagina.hpp"

namespace {

using framework::Json;

// The variable for one scope, as the test runner's environment had it after.
class Variavel {
 public:
  Variavel(const char* nome, const char* valor) : nome_(nome) {
    // The old value has to be read before setenv replaces it, and it is copied because the pointer
    // from getenv may not survive the change.
    if (const char* v = std::getenv(nome)) antigo_ = v;
    // A null valor means the variable is removed for the scope, which differs from setting it to
    // an empty string.
    if (valor) ::setenv(nome, valor, 1);
    else ::unsetenv(nome);
  }
  ~Variavel() {
    if (antigo_) ::setenv(nome_, antigo_->c_str(), 1);
    else ::unsetenv(nome_);
  }

 private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive this
  // object.
  const char* nome_;
  std::optional<std::string> antigo_;
};

// Opens two windows, so that a test can tell the calling window from another one, and sends
// kl_print on behalf of the window whose label is given. The fake window records the requests it
// receives in impressoes, which the tests then inspect.
class Impressao : public chamador::Comandos {
 protected:
  void SetUp() override {
    Comandos::SetUp();
    // Points at the window held by app, so it is usable only after SetUp and while that window
    // stays open.
    janela = &app.abrir("main");
    app.abrir("w2");
  }
  chamador::Resposta imprimir(Json args, const std::string& rotulo = "main") {
    return chamar("kl_print", std::move(args), rotulo);
  }
  static Json cabecalho() { return Json{{"nome", "a.md"}}; }

  falsos::JanelaFalsa* janela = nullptr;
  // Clears the PDF variable for the life of the fixture, so a value in the runner's environment
  // cannot turn a print into a file. A Variavel inside a test body is destroyed earlier and puts
  // back this cleared state; this member then restores the runner's own value.
  Variavel sem_pdf{impressao::VARIAVEL_DO_PDF.data(), nullptr};
};

// Builds the request without a window or a command call. A missing pagina, a null one and an empty
// object all give the defaults: no paper name, upright, 12 mm. Margins are held between 0 and 50,
// so 80 becomes 50 and -3 becomes 0.
TEST(PaginaDaImpressao, PreferencesBecomeThePaperTheWindowIsAskedFor) {
  struct Caso {
    const char* pagina;  // the argument as the page sends it; "" for none
    const char* papel;
    bool paisagem;
    double margem;
  };
  const Caso casos[] = {
      {"", "", false, 12},
      {"null", "", false, 12},
      {"{}", "", false, 12},
      {R"({"papel":"A4","orientacao":"auto","margem":12})", "iso_a4", false, 12},
      {R"({"papel":"letter","orientacao":"landscape","margem":7.5})", "na_letter", true, 7.5},
      {R"({"papel":"auto","orientacao":"landscape"})", "", true, 12},
      {R"({"orientacao":"portrait","margem":0})", "", false, 0},
      {R"({"margem":80})", "", false, 50},
      {R"({"margem":-3})", "", false, 0},
  };
  for (const Caso& c : casos) {
    Json args = Json{{"cabecalho", Json::object()}};
    // An empty text leaves the key out altogether, which is a different input from the "null"
    // case.
    if (*c.pagina) args["pagina"] = Json::parse(c.pagina);
    despacho::Argumentos a("kl_print", &args);
    const framework::Impressao i = impressao::pedido(impressao::ler_pagina(a), {}, "", std::nullopt, std::nullopt);
    EXPECT_EQ(i.papel, c.papel) << c.pagina;
    EXPECT_EQ(i.paisagem, c.paisagem) << c.pagina;
    EXPECT_DOUBLE_EQ(i.margem_mm, c.margem) << c.pagina;
    EXPECT_FALSE(i.arquivo_pdf) << c.pagina;
  }
}

// In an object, absent keys become empty texts and unknown keys are ignored. In a list, position
// decides: nome, caminho, carimbo, pagina. An empty list is valid and leaves all four empty.
TEST(PaginaDaImpressao, HeaderReadsAsObjectOrShortList) {
  struct Caso {
    const char* cabecalho;
    impressao::Cabecalho esperado;
  };
  const Caso casos[] = {
      {R"({"nome":"a.md"})", {"a.md", "", "", ""}},
      {R"({"nome":"a","caminho":"/p/a","carimbo":"c","pagina":"{n}","texto":"ignored","x":1})", {"a", "/p/a", "c", "{n}"}},
      {R"([])", {"", "", "", ""}},
      {R"(["a","/p/a","c","p"])", {"a", "/p/a", "c", "p"}},
  };
  for (const Caso& c : casos) {
    Json args = Json{{"cabecalho", Json::parse(c.cabecalho)}};
    despacho::Argumentos a("kl_print", &args);
    EXPECT_EQ(impressao::ler_cabecalho(a), c.esperado) << c.cabecalho;
  }
}

// Empty texts produce no box. The top takes 15 mm for one line and 20 mm for two, while the foot
// takes 13 mm whether it holds one box or two side by side. Only the page number box is marked as
// numbered. Room given in pagina replaces these values, held between 0 and 50: 80 becomes 50 and
// -1 becomes 0.
TEST(PaginaDaImpressao, TheHeaderBecomesMarginBoxesWithRoomForThem) {
  using Canto = framework::CaixaDeMargem::Canto;
  struct Caixa {
    Canto canto;
    std::vector<std::string> linhas;
    bool numerada;
  };
  struct Caso {
    const char* args;
    std::vector<Caixa> caixas;
    double cabeca, pe;
  };
  const Caso casos[] = {
      {R"({"cabecalho":{"nome":"a.md","caminho":"/p/a.md","carimbo":"Printed on 05/01/2024 09:03:07","pagina":"Page {n} of {total}"}})",
       {{Canto::TopoEsquerda, {"a.md", "/p/a.md"}, false},
        {Canto::BaseEsquerda, {"Printed on 05/01/2024 09:03:07"}, false},
        {Canto::BaseDireita, {"Page {n} of {total}"}, true}},
       20, 13},
      {R"({"cabecalho":{"caminho":"/p/a.md"}})", {{Canto::TopoEsquerda, {"/p/a.md"}, false}}, 15, 0},
      {R"({"cabecalho":{"pagina":"{n}"}})", {{Canto::BaseDireita, {"{n}"}, true}}, 0, 13},
      {R"({"cabecalho":{}})", {}, 0, 0},
      // The page's own room wins: it follows the switches, not the texts.
      {R"({"cabecalho":{"nome":"a.md · unsaved"},"pagina":{"cabeca":0,"pe":13}})",
       {{Canto::TopoEsquerda, {"a.md · unsaved"}, false}}, 0, 13},
      {R"({"cabecalho":{},"pagina":{"cabeca":80,"pe":-1}})", {}, 50, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.args);
    Json args = Json::parse(c.args);
    despacho::Argumentos a("kl_print", &args);
    const framework::Impressao i =
        impressao::pedido(impressao::ler_pagina(a), impressao::ler_cabecalho(a), "", std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(i.cabeca_mm, c.cabeca);
    EXPECT_DOUBLE_EQ(i.pe_mm, c.pe);
    // The sizes must match before the loop, which indexes both lists with the same k. Comparing by
    // index also fixes the order of the boxes: top left, bottom left, bottom right.
    ASSERT_EQ(i.caixas.size(), c.caixas.size());
    for (std::size_t k = 0; k < c.caixas.size(); ++k) {
      EXPECT_EQ(i.caixas[k].canto, c.caixas[k].canto) << k;
      EXPECT_EQ(i.caixas[k].linhas, c.caixas[k].linhas) << k;
      EXPECT_EQ(i.caixas[k].numerada, c.caixas[k].numerada) << k;
      EXPECT_DOUBLE_EQ(i.caixas[k].afastamento_mm, 3) << k;
    }
  }
}

// Only the part after the last dot is dropped, so arquivo.tar.gz keeps .tar, and a name whose only
// dot comes first is kept whole.
TEST(PaginaDaImpressao, APrintToAFileProposesTheDocumentsNameWithoutItsExtension) {
  const std::pair<const char*, const char*> casos[] = {
      {"/home/ana/notas.md", "notas"},     {"/home/ana/arquivo.tar.gz", "arquivo.tar"},
      {"/home/ana/.bashrc", ".bashrc"},    {"/home/ana/LEIA-ME", "LEIA-ME"},
      {"relativo.txt", "relativo"},        {"", ""},
  };
  for (const auto& [documento, nome] : casos) EXPECT_EQ(impressao::nome_proposto(documento), nome) << documento;
}

// None of these documents exists on disk; only the folders aberta and fora are created. The path
// through .. starts with the allowed folder's text but leads out of it, so a plain prefix
// comparison would wrongly accept it. Outside the fence the print still goes ahead with the
// proposed name, just without a folder.
TEST_F(Impressao, TheProposedFolderIsTheDocumentsOnlyInsideTheFence) {
  const std::string aberta = pasta / "aberta", fora = pasta / "fora";
  std::filesystem::create_directories(aberta);
  std::filesystem::create_directories(fora);
  permitir({aberta});
  const std::pair<std::string, std::optional<std::string>> casos[] = {
      {aberta + "/notas.md", aberta},
      {aberta + "/../fora/notas.md", std::nullopt},
      {fora + "/notas.md", std::nullopt},
      {"notas.md", std::nullopt},
      {"/proc/self/notas.md", std::nullopt},
  };
  for (const auto& [documento, esperado] : casos) {
    SCOPED_TRACE(documento);
    ASSERT_TRUE(imprimir(Json{{"cabecalho", cabecalho()}, {"documento", documento}}).ok);
    EXPECT_EQ(janela->impressoes.back().pasta, esperado);
    EXPECT_EQ(janela->impressoes.back().nome, "notas");
  }
  EXPECT_FALSE(imprimir(Json{{"cabecalho", cabecalho()}, {"documento", 3}}).ok);
}

// A refusal by the window comes back as the command's error, so no message box is shown as well.
TEST_F(Impressao, APrintTheWindowRefusesIsRefusedWithItsText) {
  janela->recusa_da_impressao = "this window is still printing";
  auto r = imprimir(Json{{"cabecalho", cabecalho()}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor, Json("this window is still printing"));
  EXPECT_TRUE(app.informacoes.empty());
}

TEST_F(Impressao, AsksTheCallingWindowToPrintWithThePreferencesPageSetup) {
  auto r = imprimir(Json{{"cabecalho", cabecalho()},
                         {"pagina", Json{{"margem", 20}, {"papel", "A4"}, {"orientacao", "landscape"}}}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_TRUE(r.valor.is_null());
  ASSERT_EQ(janela->impressoes.size(), 1u);
  EXPECT_EQ(janela->impressoes[0].papel, "iso_a4");
  EXPECT_TRUE(janela->impressoes[0].paisagem);
  EXPECT_DOUBLE_EQ(janela->impressoes[0].margem_mm, 20);
  EXPECT_FALSE(janela->impressoes[0].arquivo_pdf);
  // The other open window must stay untouched, which shows that the label of the caller picks the
  // window.
  EXPECT_TRUE(static_cast<falsos::JanelaFalsa*>(app.janela("w2"))->impressoes.empty());
}

// The variable is set for both prints and only automacao changes between them, so the variable
// alone is not enough to redirect a print.
TEST_F(Impressao, TheFileTargetIsTakenOnlyUnderAutomation) {
  Variavel pdf(impressao::VARIAVEL_DO_PDF.data(), "/tmp/saida.pdf");
  ASSERT_TRUE(imprimir(Json{{"cabecalho", cabecalho()}}).ok);
  app.automacao = true;
  ASSERT_TRUE(imprimir(Json{{"cabecalho", cabecalho()}}).ok);
  ASSERT_EQ(janela->impressoes.size(), 2u);
  EXPECT_FALSE(janela->impressoes[0].arquivo_pdf);
  EXPECT_EQ(janela->impressoes[1].arquivo_pdf, "/tmp/saida.pdf");
}

// The command succeeds even when the print itself fails; the failure reaches the user through
// app.informacoes, as a title and a text. Under automation nothing is added, so the count stays at
// 1 after the second failure.
TEST_F(Impressao, AFailedPrintIsToldWithAMessageOnlyWhenTheUserAskedThroughTheDialog) {
  // The expected texts are in English, so the language is fixed for this test.
  IdiomaForcado ingles(false);
  janela->erro_da_impressao = "no printer";
  ASSERT_TRUE(imprimir(Json{{"cabecalho", cabecalho()}}).ok);
  ASSERT_EQ(app.informacoes.size(), 1u);
  EXPECT_EQ(app.informacoes[0].first, "Printing");
  EXPECT_EQ(app.informacoes[0].second, "Could not print: no printer");

  Variavel pdf(impressao::VARIAVEL_DO_PDF.data(), "/tmp/saida.pdf");
  app.automacao = true;
  ASSERT_TRUE(imprimir(Json{{"cabecalho", cabecalho()}}).ok);
  EXPECT_EQ(app.informacoes.size(), 1u);
}

// Pins the exact error texts. The two arguments differ in strictness: cabecalho is required,
// refuses null and accepts a list of up to four items, while pagina may be absent or null but
// refuses any list.
TEST_F(Impressao, MalformedCallsAreRefusedAndPrintNothing) {
  struct Caso {
    const char* args;
    const char* erro;
  };
  const Caso casos[] = {
      {R"({})", "invalid args `cabecalho` for command `kl_print`: command kl_print missing required key cabecalho"},
      {R"({"cabecalho":{"nome":null}})",
       "invalid args `cabecalho` for command `kl_print`: invalid type: null, expected a string"},
      {R"({"cabecalho":{"caminho":3}})",
       "invalid args `cabecalho` for command `kl_print`: invalid type: integer `3`, expected a string"},
      {R"({"cabecalho":null})",
       "invalid args `cabecalho` for command `kl_print`: invalid type: null, expected struct Cabecalho"},
      {R"({"cabecalho":["a","b","c","d","e"]})",
       "invalid args `cabecalho` for command `kl_print`: invalid length 5, expected fewer elements in array"},
      {R"({"cabecalho":{},"pagina":{"papel":"A3"}})",
       "invalid args `pagina` for command `kl_print`: unknown variant string \"A3\", expected one of `auto`, `A4`, "
       "`letter`"},
      {R"({"cabecalho":{},"pagina":{"orientacao":1}})",
       "invalid args `pagina` for command `kl_print`: invalid type: integer `1`, expected a string"},
      {R"({"cabecalho":{},"pagina":{"margem":"12"}})",
       "invalid args `pagina` for command `kl_print`: invalid type: string \"12\", expected f64"},
      {R"({"cabecalho":{},"pagina":[12]})",
       "invalid args `pagina` for command `kl_print`: invalid type: sequence, expected struct Pagina"},
  };
  for (const Caso& c : casos) {
    auto lidos = framework::ler_argumentos(c.args);
    // The text must parse as JSON first, so that the refusal checked below comes from the command
    // and not from the parser.
    ASSERT_TRUE(std::holds_alternative<Json>(lidos)) << c.args;
    auto r = imprimir(std::get<Json>(lidos));
    EXPECT_FALSE(r.ok) << c.args;
    EXPECT_EQ(r.valor, Json(c.erro)) << c.args;
  }
  // The cases share one window, so a single check at the end covers them all.
  EXPECT_TRUE(janela->impressoes.empty());
}

TEST_F(Impressao, AWindowThatIsGoneIsNamedInTheError) {
  IdiomaForcado ingles(false);
  auto r = imprimir(Json{{"cabecalho", cabecalho()}}, "w7");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor, Json("window not found: w7"));
}

}  // namespace
