/*
 * Follows the preferences from text to record to disk. Parsing either gives a whole record, with
 * defaults for absent keys, or nothing; writing gives fixed bytes that parse back to the same
 * record. The file tests work on a state that loads the file at its first use and from then on
 * answers from memory, so changes start from the kept record and not from what the disk holds.
 * They run in a temporary data folder reached through XDG_DATA_HOME. The last tests cover where
 * that folder goes, which files are read and how editor ids are normalised.
 */
#include "prefs/prefs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "editor/normalizar_id.hpp"
#include "platform/gravar_atomico.hpp"
#include "pasta_temporaria.hpp"
#include "configuracao/dados.hpp"
#include "platform/dados.hpp"

namespace {

using prefs::EditorEscolhido;
using prefs::FamiliaEditor;
using prefs::Prefs;
using temporario::ler;

// The record that the object form, the array form and the round trips share. It has no url_scheme,
// so the cases that need one set it themselves.
EditorEscolhido kate() {
  return {"{abc}", "Kate", FamiliaEditor::Kate, "/usr/bin/kate", true, std::nullopt};
}

// These values also fill in for absent keys when a file is read, so changing one changes what
// existing files with that key missing mean.
TEST(PrefsLeitura, DefaultsAreTheDocumentedOnes) {
  const Prefs p;
  EXPECT_FALSE(p.quit_on_last_close);
  EXPECT_TRUE(p.manter_no_dock);
  EXPECT_TRUE(p.manter_na_barra);
  EXPECT_FALSE(p.abrir_no_login);
  EXPECT_FALSE(p.abrir_minimizado_no_login);
  EXPECT_TRUE(p.verificar_atualizacoes);
  EXPECT_TRUE(p.instalar_atualizacoes);
  EXPECT_TRUE(p.avisar_atualizacoes);
  EXPECT_EQ(p.editor, std::nullopt);
  EXPECT_FALSE(p.editor_perguntar);
  EXPECT_FALSE(p.abrir_projeto);
  EXPECT_FALSE(p.editar_habilitado);
}

TEST(PrefsLeitura, AcceptedForms) {
  // Builds an expected record from the defaults plus one change, so each case shows just what its
  // text alters.
  auto com = [](auto mudar) {
    Prefs p;
    mudar(p);
    return p;
  };
  // The fields without their outer braces, so that a case can append more keys inside the same
  // editor object.
  const std::string ed = R"("id":"{abc}","nome":"Kate","familia":"kate","caminho":"/usr/bin/kate","abre_na_linha":true)";
  struct Caso {
    std::string texto;
    Prefs esperado;
  };
  const Caso casos[] = {
      {"{}", Prefs{}},
      {" \t\r\n{}\n\t ", Prefs{}},
      {R"({"manter_no_dock": false})", com([](Prefs& p) { p.manter_no_dock = false; })},
      {R"({"editar_habilitado": true, "quit_on_last_close": true})", com([](Prefs& p) {
         p.editar_habilitado = true;
         p.quit_on_last_close = true;
       })},
      // Other keys are skipped with their values, even values that repeat keys.
      {R"({"Manter_no_dock": 7, "x": {"a": 1, "a": [null]}, "abrir_projeto": true})",
       com([](Prefs& p) { p.abrir_projeto = true; })},
      {R"({"editor": null})", Prefs{}},
      {"{\"editor\": {" + ed + "}}", com([](Prefs& p) { p.editor = kate(); })},
      {"{\"editor\": {" + ed + R"(, "url_scheme": "kate://x", "extra": 1}})",
       com([](Prefs& p) {
         p.editor = kate();
         p.editor->url_scheme = "kate://x";
       })},
      // The tagged form of a family.
      {R"({"editor": {"id":"i","nome":"n","familia":{"sem_linha":null},"caminho":"c","abre_na_linha":false}})",
       com([](Prefs& p) { p.editor = EditorEscolhido{"i", "n", FamiliaEditor::SemLinha, "c", false, std::nullopt}; })},
      // Installer-style ids are normalised on reading.
      {R"({"editor": {"id":"{{ABC}_is1","nome":"n","familia":"zed","caminho":"c","abre_na_linha":false}})",
       com([](Prefs& p) { p.editor = EditorEscolhido{"{ABC}", "n", FamiliaEditor::Zed, "c", false, std::nullopt}; })},
      // The array forms.
      {"[]", Prefs{}},
      {"[true, false]", com([](Prefs& p) {
         // Array values go by position, in the order in which the keys are written to the file. A
         // short array leaves the rest at their defaults: here two values set the first two fields
         // and the other ten stay.
         p.quit_on_last_close = true;
         p.manter_no_dock = false;
       })},
      {R"([false,true,true,false,false,true,true,true,["{abc}","Kate","kate","/usr/bin/kate",true],true,true,true])",
       com([](Prefs& p) {
         // The ninth of the twelve values is the editor, itself an array. The eight before it
         // equal the defaults, so only the editor and the three flags after it differ.
         p.editor = kate();
         p.editor_perguntar = p.abrir_projeto = p.editar_habilitado = true;
       })},
      {R"({"editor": ["i","n","vs_code","c",true,"vscode://"]})",
       com([](Prefs& p) { p.editor = EditorEscolhido{"i", "n", FamiliaEditor::VsCode, "c", true, "vscode://"}; })},
      {R"({"editor": ["i","n","vs_code","c",true,null]})",
       com([](Prefs& p) { p.editor = EditorEscolhido{"i", "n", FamiliaEditor::VsCode, "c", true, std::nullopt}; })},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(prefs::ler_texto(c.texto), c.esperado);
  }
}

// One bad value refuses the whole text; the good keys beside it are not kept. Bad encoding counts
// even under a key that is otherwise skipped. Arrays have limits: twelve values at the top are
// accepted and thirteen refused, and an editor takes five or six, not four or seven. Family names
// are case-sensitive, so "Kate" fails where "kate" passes.
TEST(PrefsLeitura, UnreadableTexts) {
  const std::string ed = R"("id":"i","nome":"n","familia":"kate","caminho":"c","abre_na_linha":true)";
  const std::string casos[] = {
      "",
      "   ",
      "\xEF\xBB\xBF{}",                                   // byte-order mark
      R"({"manter_no_dock": false, "manter_no_dock": false})",  // repeated key
      R"({"manter_no_dock": null})",
      R"({"manter_no_dock": 1})",
      R"({"manter_no_dock": "false"})",
      "{} {}",
      "{}x",
      "{\"x\": \"\xff\"}",                                 // not UTF-8
      "{\"x\": \"\\ud800\"}",                              // lone surrogate escape
      "{/* c */}",
      "null",
      "true",
      "\"{}\"",
      "[true,true,true,true,true,true,true,true,null,true,true,true,true]",  // thirteen values
      "[null, true]",
      R"({"editor": {"id":"i","nome":"n","familia":"kate","abre_na_linha":true}})",  // no caminho
      R"({"editor": {"id":"i","nome":"n","familia":"emacs","caminho":"c","abre_na_linha":true}})",
      R"({"editor": {"id":"i","nome":"n","familia":"Kate","caminho":"c","abre_na_linha":true}})",
      R"({"editor": {"id":"i","nome":"n","familia":{"kate":1},"caminho":"c","abre_na_linha":true}})",
      R"({"editor": {"id":"i","nome":"n","familia":{"kate":null,"zed":null},"caminho":"c","abre_na_linha":true}})",
      "{\"editor\": {" + ed + ", \"nome\": \"n\"}}",  // repeated inside the editor
      "{\"editor\": {" + ed + ", \"url_scheme\": 3}}",
      R"({"editor": ["i","n","kate","c"]})",
      R"({"editor": ["i","n","kate","c",true,null,1]})",
      R"({"editor": true})",
      R"({"editor": {"id":1,"nome":"n","familia":"kate","caminho":"c","abre_na_linha":true}})",
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c);
    // No value is a different answer from Prefs{}: "{}" reads as defaults, while a text refused
    // here makes the file be set aside.
    EXPECT_EQ(prefs::ler_texto(c), std::nullopt);
  }
}

// Fixes the key order, the two-space indent, the null for an absent editor and the lack of a final
// newline.
TEST(PrefsEscrita, ExactBytes) {
  EXPECT_EQ(prefs::texto_do_arquivo(Prefs{}),
            "{\n"
            "  \"quit_on_last_close\": false,\n"
            "  \"manter_no_dock\": true,\n"
            "  \"manter_na_barra\": true,\n"
            "  \"abrir_no_login\": false,\n"
            "  \"abrir_minimizado_no_login\": false,\n"
            "  \"verificar_atualizacoes\": true,\n"
            "  \"instalar_atualizacoes\": true,\n"
            "  \"avisar_atualizacoes\": true,\n"
            "  \"editor\": null,\n"
            "  \"editor_perguntar\": false,\n"
            "  \"abrir_projeto\": false,\n"
            "  \"editar_habilitado\": false\n"
            "}");

  Prefs p;
  p.abrir_no_login = true;
  p.editor = EditorEscolhido{"{x}", "Ed \"Q\" \\ é\u2028", FamiliaEditor::GnomeTextEditor,
                             std::string("/b\x08\t\n\x0c\r\x01\x1f\x7f/", 11), false, "s:"};
  EXPECT_EQ(prefs::texto_do_arquivo(p),
            "{\n"
            "  \"quit_on_last_close\": false,\n"
            "  \"manter_no_dock\": true,\n"
            "  \"manter_na_barra\": true,\n"
            "  \"abrir_no_login\": true,\n"
            "  \"abrir_minimizado_no_login\": false,\n"
            "  \"verificar_atualizacoes\": true,\n"
            "  \"instalar_atualizacoes\": true,\n"
            "  \"avisar_atualizacoes\": true,\n"
            "  \"editor\": {\n"
            "    \"id\": \"{x}\",\n"
            "    \"nome\": \"Ed \\\"Q\\\" \\\\ é\u2028\",\n"
            "    \"familia\": \"gnome_text_editor\",\n"
            "    \"caminho\": \"/b\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/\",\n"
            "    \"abre_na_linha\": false,\n"
            "    \"url_scheme\": \"s:\"\n"
            "  },\n"
            "  \"editor_perguntar\": false,\n"
            "  \"abrir_projeto\": false,\n"
            "  \"editar_habilitado\": false\n"
            "}");
}

// Takes the enum values to be the indexes of the name table, from 0 up. A family whose value lies
// past the end of the table would not be reached.
TEST(PrefsEscrita, EveryFamilyRoundTrips) {
  for (std::size_t i = 0; i < prefs::NOMES_DE_FAMILIA.size(); ++i) {
    Prefs p;
    p.editor = kate();
    p.editor->familia = static_cast<FamiliaEditor>(i);
    p.editor->url_scheme = "u";
    SCOPED_TRACE(prefs::NOMES_DE_FAMILIA[i]);
    EXPECT_EQ(prefs::ler_texto(prefs::texto_do_arquivo(p)), p);
  }
}

class PrefsArquivo : public testing::Test {
 protected:
  // Declared first: it sets XDG_DATA_HOME before the other members are built, and arquivo is
  // computed from it. Destruction runs in reverse, so the state goes before the folder does.
  temporario::Dados dados;
  std::string arquivo = dados.arquivo("prefs.json");
  prefs::Estado estado;
};

// Asking for the preferences is enough to create the folder, but the file itself appears only with
// a write.
TEST_F(PrefsArquivo, NoFileGivesDefaultsAndCreatesThePrivateFolder) {
  EXPECT_EQ(prefs::ler(estado), Prefs{});
  struct stat st {};
  ASSERT_EQ(::stat(dados.pasta().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(arquivo));
}

// The bytes stay on disk under another name (more in dados_test.cpp).
TEST_F(PrefsArquivo, UnreadableFileGivesDefaultsAndIsSetAside) {
  // A repeated key is one of the refused texts, although each of its values would be valid alone.
  temporario::escrever(arquivo, R"({"manter_no_dock": false, "manter_no_dock": true})");
  {
    temporario::ErroPadrao silencio;
    EXPECT_EQ(prefs::ler(estado), Prefs{});
  }
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  std::vector<std::string> guardados;
  for (const auto& e : std::filesystem::directory_iterator(dados.pasta())) guardados.push_back(e.path().string());
  // Exactly one entry: the file was renamed, not copied, and no fresh prefs.json took its place.
  ASSERT_EQ(guardados.size(), 1u);
  EXPECT_THAT(guardados[0], testing::MatchesRegex(".*/prefs\\.corrompido-[0-9]+\\.json"));
  EXPECT_EQ(ler(guardados[0]), R"({"manter_no_dock": false, "manter_no_dock": true})");
}

TEST_F(PrefsArquivo, FileIsReadOnceAndTheNextChangeOverwritesHandEdits) {
  temporario::escrever(arquivo, R"({"abrir_projeto": true, "chave_velha": [1, 2]})");
  EXPECT_TRUE(prefs::ler(estado).abrir_projeto);

  // Edited after the first read, so the state no longer looks at it: the values below are still
  // those of the first text.
  temporario::escrever(arquivo, R"({"abrir_projeto": false, "editar_habilitado": true})");
  const Prefs p = prefs::ler(estado);
  EXPECT_TRUE(p.abrir_projeto);
  EXPECT_FALSE(p.editar_habilitado);

  // The change is applied to the kept record and the whole file is rewritten from it. So
  // abrir_projeto goes back to true on disk, the hand-set editar_habilitado is lost, and the
  // unknown key from the first text is not carried over.
  ASSERT_TRUE(prefs::alterar(estado, [](Prefs& q) { q.quit_on_last_close = true; }).ok());
  Prefs esperado;
  esperado.abrir_projeto = true;
  esperado.quit_on_last_close = true;
  EXPECT_EQ(ler(arquivo), prefs::texto_do_arquivo(esperado));
  EXPECT_EQ(ler(arquivo)->find("chave_velha"), std::string::npos);
}

// Writing also fills the kept record, so the later read answers from it. The file's
// manter_na_barra: false is replaced, not merged: p has the default true and that is what remains.
TEST_F(PrefsArquivo, WriteBeforeAnyReadMakesTheReadUnnecessary) {
  temporario::escrever(arquivo, R"({"manter_na_barra": false})");
  Prefs p;
  p.abrir_no_login = true;
  ASSERT_TRUE(prefs::gravar(estado, p).ok());
  EXPECT_EQ(prefs::ler(estado), p);
  EXPECT_EQ(ler(arquivo), prefs::texto_do_arquivo(p));
}

TEST_F(PrefsArquivo, EditorIdAndMissingUrlSchemeAreStoredNormalisedOnTheNextWrite) {
  temporario::escrever(arquivo,
                       R"({"editor": {"id":"{{X}}_is1","nome":"n","familia":"kate","caminho":"c","abre_na_linha":true}})");
  // An empty change still writes. It is also the first use of the state, so the file has to be
  // loaded before the change is applied, or the editor would be missing from the result.
  ASSERT_TRUE(prefs::alterar(estado, [](Prefs&) {}).ok());
  const std::string texto = *ler(arquivo);
  // "{{X}}_is1" loses its suffix, then its doubled braces become single ones.
  EXPECT_THAT(texto, testing::HasSubstr("\"id\": \"{X}\""));
  EXPECT_THAT(texto, testing::HasSubstr("\"url_scheme\": null\n"));
}

// A failed write fails the change: the kept record and the file keep the old
// values, and the command can tell the page.
TEST_F(PrefsArquivo, FailedWriteKeepsOldValuesEverywhere) {
  temporario::escrever(arquivo, R"({"verificar_atualizacoes": false})");
  // Loads the old value into memory first, so that the check after the failure covers the kept
  // record as well as the file.
  ASSERT_FALSE(prefs::ler(estado).verificar_atualizacoes);

  // Makes the final rename fail with a chosen errno, from which the error text is built. Real
  // folder permissions would not do this when the tests run as root.
  estado.chamadas.renomear = [](const char*, const char*) {
    errno = EACCES;
    return -1;
  };
  std::optional<std::string> erro;
  std::string log;
  {
    temporario::ErroPadrao capturado;
    auto alterado = prefs::alterar(estado, [](Prefs& p) { p.verificar_atualizacoes = true; });
    if (!alterado.ok()) erro = alterado.erro();
    // Read inside the block: the captured text lives in a temporary folder that goes away with the
    // object.
    log = capturado.texto();
  }

  EXPECT_EQ(erro, "Permission denied (os error 13)");
  EXPECT_EQ(log, "[prefs] não foi possível gravar " + arquivo + ": Permission denied (os error 13)\n");
  EXPECT_FALSE(prefs::ler(estado).verificar_atualizacoes);
  EXPECT_EQ(ler(arquivo), R"({"verificar_atualizacoes": false})");
  // The new content had not replaced the file when the rename failed, so its temporary file must
  // have been removed.
  EXPECT_THAT(temporario::temporarios(dados.pasta()), testing::IsEmpty());
}

// Two threads changing different fields at once: neither change is lost.
TEST_F(PrefsArquivo, ConcurrentChangesAreSerialised) {
  // Odd, so that each field ends up opposite to its default. If one thread wrote back a stale copy
  // of the other's field, a single lost toggle would leave 24 and the field at its default.
  constexpr int VEZES = 25;
  auto alternar = [this](bool Prefs::*campo) {
    for (int i = 0; i < VEZES; ++i)
      EXPECT_TRUE(prefs::alterar(estado, [campo](Prefs& p) { p.*campo = !(p.*campo); }).ok());
  };
  std::thread a(alternar, &Prefs::abrir_no_login);
  std::thread b(alternar, &Prefs::manter_no_dock);
  // Both threads must finish before the state is read, and a std::thread destroyed while still
  // joinable ends the process.
  a.join();
  b.join();
  Prefs esperado;
  esperado.abrir_no_login = true;   // false toggled an odd number of times
  esperado.manter_no_dock = false;  // true toggled an odd number of times
  EXPECT_EQ(prefs::ler(estado), esperado);
  EXPECT_EQ(ler(arquivo), prefs::texto_do_arquivo(esperado));

  // A new state has nothing in memory, so it has to load the file, as the next start of the
  // program would.
  prefs::Estado proxima_execucao;
  EXPECT_EQ(prefs::ler(proxima_execucao), esperado);
}

TEST(PrefsPastaDeDados, WhereTheFolderGoes) {
  temporario::Pasta p;
  {
    temporario::Variavel xdg("XDG_DATA_HOME", p / "a/b");
    // Asking for the path also creates the folder, with the missing parents a and b.
    EXPECT_EQ(configuracao::caminho_de_dados("x.json"), p / "a/b/app.kelvaro.viewer/x.json");
    struct stat st {};
    ASSERT_EQ(::stat((p / "a/b/app.kelvaro.viewer").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  {
    // A relative or empty XDG_DATA_HOME does not count.
    temporario::Variavel home("HOME", p / "casa");
    // Both values fall back to .local/share under HOME, which points into the temporary folder so
    // that the real home is not touched.
    for (const char* xdg : {"relativo/dados", ""}) {
      temporario::Variavel v("XDG_DATA_HOME", std::string(xdg));
      EXPECT_EQ(configuracao::caminho_de_dados("x.json"), p / "casa/.local/share/app.kelvaro.viewer/x.json");
    }
  }
  {
    // A regular file stands where the data folder should be, so nothing can be created below it.
    // The answer is no path at all, not a fallback to HOME.
    temporario::escrever(p / "arquivo", "não é pasta");
    temporario::Variavel xdg("XDG_DATA_HOME", p / "arquivo");
    EXPECT_EQ(configuracao::caminho_de_dados("x.json"), std::nullopt);
  }
}

TEST(PrefsPastaDeDados, OnlyRegularFilesAreRead) {
  temporario::Pasta p;
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here: a
  // plain blocking open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((p / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform::ler_arquivo_de_dados(p / "fifo", 1u << 20), std::nullopt);
  EXPECT_EQ(platform::ler_arquivo_de_dados(p.caminho(), 1u << 20), std::nullopt);
  EXPECT_EQ(platform::ler_arquivo_de_dados(p / "nada", 1u << 20), std::nullopt);
}

// Only ids that begin with "{" change. One "_is1" at the very end is dropped, in any letter case,
// then the outer braces are reduced to one pair, added if the closing one is missing. So
// "{a_is1_is1" loses one suffix and becomes "{a_is1}", while "{_is1" has nothing left inside and
// becomes "{}".
TEST(NormalizarId, Table) {
  struct Caso {
    const char* id;
    const char* esperado;
  };
  const Caso casos[] = {
      {"code", "code"},
      {"", ""},
      {"x{y}", "x{y}"},
      {"{abc}", "{abc}"},
      {"{{{abc}}", "{abc}"},
      {"{abc_is1}", "{abc_is1}"},  // "_is1" goes before the closing braces
      {"{ABC}_is1", "{ABC}"},
      {"{ABC}_IS1", "{ABC}"},
      {"{ABC}_Is1", "{ABC}"},
      {"ABC_is1", "ABC_is1"},
      {"jetbrains:IDE", "jetbrains:IDE"},
      {"{abc_is1", "{abc}"},
      {"{_is1}", "{_is1}"},
      {"{_is1", "{}"},
      {"{", "{}"},
      {"{}}}", "{}"},
      {"{a_is1_is1", "{a_is1}"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(editor::normalizar_id(c.id), c.esperado);
  }
}

}  // namespace
