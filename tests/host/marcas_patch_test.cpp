// The suggestion patch: every patch built for the table below is checked and
// applied by git itself in a real repository (or a plain folder), and must
// turn the file into the expected bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "alcance/raizes.hpp"
#include "chamador.hpp"
#include "marcas/patch.hpp"
#include "marcas/salvar_patch.hpp"

namespace {

using framework::Json;
using marcas::SugestaoPatch;
namespace fs = std::filesystem;

// Quotes a path for the shell. A single quote inside it closes the quoted run, is written escaped
// and opens the run again, so a'b becomes 'a'\''b'. Case names such as "por dentro" hold spaces
// and become folder names, so an unquoted path would split in two.
std::string aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Returns the status from std::system, 0 when both cd and git succeed; git's output is discarded,
// so the status is the one sign of failure. The ceiling is the parent of pasta: git looks for a
// repository in pasta but no higher, which keeps a plain folder plain. The two settings override
// the machine's own: line ends are not converted, and trailing whitespace, which the CR of a CRLF
// line can count as, raises no complaint.
int git(const std::string& pasta, const std::string& args) {
  const std::string cmd = "cd " + aspas(pasta) + " && GIT_CEILING_DIRECTORIES=" + aspas(fs::path(pasta).parent_path()) +
                          " git -c core.autocrlf=false -c apply.whitespace=nowarn " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

// One row of the big table: the file's bytes before and after, and the suggestions that lead from
// one to the other. A suggestion is written as first line, last line, new text and the old lines
// expected there, with lines counted from 1.
struct Caso {
  // Also names the case's folder and its patch file, so two rows must not share a name.
  const char* nome;
  // True makes the folder a repository before the patch is built; false leaves it plain, and the
  // patch is then relative to the file's own folder.
  bool repo;
  std::string arquivo;  // relative to the repository or the folder
  std::string antes;
  std::vector<SugestaoPatch> sugestoes;
  std::string depois;
  // How many suggestions must be left out of the patch; a row that omits it expects none.
  std::uint32_t excluidas = 0;
};

std::vector<std::string> linhas(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

class Patch : public chamador::Comandos {
 protected:
  // The override replaces the base set-up, so it has to call it itself.
  void SetUp() override {
    Comandos::SetUp();
    permitir({pasta.caminho()});
  }

  // The patch of one case, applied by git where it says it applies.
  void aplicar(const Caso& c) {
    // The whole table runs inside one test, so a failure needs the case's name to be traced to its
    // row.
    SCOPED_TRACE(c.nome);
    // A folder per case keeps the many rows that use "x.txt" from meeting each other's files.
    const std::string base = pasta / (std::string(c.nome) + (c.repo ? "/repo" : "/pasta"));
    fs::create_directories(base);
    if (c.repo) {
      // A fatal assertion leaves this method but not the caller's loop, so the remaining rows
      // still run.
      ASSERT_EQ(git(base, "init -q"), 0);
    }
    const std::string caminho = base + "/" + c.arquivo;
    temporario::escrever(caminho, c.antes);
    auto r = marcas::gerar_patch(caminho, c.sugestoes, false, *raizes);
    // Must come before the std::get below, which throws if the result holds the error. The message
    // reads the error alternative, and is evaluated when the assertion fails.
    ASSERT_TRUE(std::holds_alternative<marcas::PatchGerado>(r)) << marcas::depuracao(std::get<marcas::ErroMarcas>(r));
    const auto& p = std::get<marcas::PatchGerado>(r);
    EXPECT_EQ(p.excluidas, c.excluidas);
    EXPECT_EQ(p.relativo_ao_repo, c.repo);
    if (!c.repo) {
      EXPECT_EQ(p.pasta, fs::path(caminho).parent_path().string());
    }
    // With nothing to change the patch must be empty, and the case ends here because git apply
    // refuses input that holds no patch.
    if (c.depois == c.antes) {
      EXPECT_TRUE(p.bytes.empty());
      return;
    }
    // Kept beside the folder git works in, not inside it.
    const std::string arquivo_do_patch = pasta / (std::string(c.nome) + ".patch");
    temporario::escrever(arquivo_do_patch, p.bytes);
    // A dry run first: --check changes nothing, so the real apply below still starts from the
    // original bytes.
    EXPECT_EQ(git(base, "apply --check " + aspas(arquivo_do_patch)), 0) << p.bytes;
    EXPECT_EQ(git(base, "apply " + aspas(arquivo_do_patch)), 0);
    // Git accepting the patch is not enough: comparing bytes also catches a change made at the
    // wrong place or with the wrong line end.
    EXPECT_EQ(temporario::ler(caminho), c.depois) << p.bytes;
  }
};

TEST_F(Patch, GitAppliesEveryPatchAndGetsTheExpectedText) {
  const std::string abc = "a\nb\nc\nd\n";
  const std::string nove = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  std::vector<std::string> meio = linhas({"2", "3", "4", "5", "6", "7", "8"});
  const std::string miolo = marcas::miolo_de(meio, 0, meio.size());
  std::vector<std::string> meio_mudado = linhas({"2", "3", "4", "5", "6", "7", "8!"});
  // Bytes in windows-1252, not UTF-8. Some literals are split because a hex escape takes as many
  // hex digits as follow: without the break, the c of "cias" would join the escape before it.
  const std::string latin =
      "Ol\xE1, cora\xE7\xE3o! A\xE7\xE3o e informa\xE7\xE3o s\xE3o not\xED" "cias.\n"
      "Caf\xE9 com p\xE3o e manteiga, na\xE7\xE3o inteira.\n"
      "Ver\xE3o, ma\xE7\xE3 e lim\xE3o: tr\xEAs cora\xE7\xF5" "es.\n";
  std::string longo;
  for (int i = 1; i <= 30; ++i) longo += "linha " + std::to_string(i) + "\n";

  // One final newline of a suggestion is dropped: "D\n" gives the line D, "\n" gives one empty
  // line and "" deletes the range. New inner line ends follow the file's majority, while the last
  // new line keeps the end of the line it replaces. In "mais crlf" three CRLF beat two LF, so
  // "x\ny" over "a\n" becomes "x\r\ny\n". A last line without an end stays without one.
  const std::vector<Caso> casos = {
      {"primeira", true, "x.txt", abc, {{1, 1, "A", {"a"}}}, "A\nb\nc\nd\n"},
      {"ultima", true, "x.txt", abc, {{4, 4, "D\n", {"d"}}}, "a\nb\nc\nD\n"},
      {"vizinhas", true, "x.txt", abc, {{1, 2, "X", {"a", "b"}}, {3, 3, "Y", {"c"}}}, "X\nY\nd\n"},
      {"sobrepostas", true, "x.txt", abc, {{1, 2, "X", {"a", "b"}}, {2, 3, "Y", {"b", "c"}}}, "a\nY\nd\n", 1},
      {"por dentro", true, "x.txt", abc, {{1, 3, "X", {"a", "b", "c"}}, {2, 2, "Y", {"b"}}}, "a\nY\nc\nd\n", 1},
      {"mesma faixa", true, "x.txt", abc, {{2, 2, "P", {"b"}}, {2, 2, "S", {"b"}}}, "a\nP\nc\nd\n", 1},
      {"fora", true, "x.txt", abc, {{5, 5, "E", {""}}, {0, 1, "Z", {}}, {3, 2, "Z", {}}, {1, 1, "Z", {"velho"}}}, abc, 4},
      {"igual", true, "x.txt", abc, {{2, 2, "b", {"b"}}}, abc},
      {"apagar", true, "x.txt", abc, {{2, 3, "", {"b", "c"}}}, "a\nd\n"},
      {"linha vazia", true, "x.txt", abc, {{2, 2, "\n", {"b"}}, {3, 3, "w\n\n", {"c"}}}, "a\n\nw\n\nd\n"},
      {"sem fim final", true, "x.txt", "a\nb", {{2, 2, "B\nC", {"b"}}}, "a\nB\nC"},
      {"fim final removido", true, "x.txt", "a\nb", {{1, 1, "A", {"a"}}}, "A\nb"},
      {"crlf", true, "x.txt", "a\r\nb\r\nc\r\n", {{2, 2, "x\ny", {"b"}}}, "a\r\nx\r\ny\r\nc\r\n"},
      {"crlf sem fim", true, "x.txt", "a\r\nb\r\nc", {{3, 3, "x\ny", {"c"}}}, "a\r\nb\r\nx\r\ny"},
      {"mais lf", true, "x.txt", "a\nb\nc\r\nd\r\ne\n", {{1, 1, "x\ny", {"a"}}}, "x\ny\nb\nc\r\nd\r\ne\n"},
      {"mais crlf", true, "x.txt", "a\nb\r\nc\r\nd\r\ne\n", {{1, 1, "x\ny", {"a"}}}, "x\r\ny\nb\r\nc\r\nd\r\ne\n"},
      {"bom", true, "x.txt", "\xEF\xBB\xBF" "a\nb\n", {{1, 1, "A", {"a"}}}, "\xEF\xBB\xBF" "A\nb\n"},
      {"longa", true, "x.txt", nove, {{1, 9, "um a nove", {"1", miolo, "9"}}}, "um a nove\n10\n"},
      {"longa mudada", true, "x.txt", nove,
       {{1, 9, "n", {"1", marcas::miolo_de(meio_mudado, 0, meio_mudado.size()), "9"}}}, nove, 1},
      {"dois hunks", true, "x.txt", longo,
       {{2, 2, "dois", {"linha 2"}}, {10, 10, "dez", {"linha 10"}}, {24, 24, "v", {"linha 24"}}},
       [&] {
         // Builds the expected text by hand. The searches include the newline but the lengths, 8
         // and 7, leave it out, so the line ends survive the replacement.
         std::string s = longo;
         s.replace(s.find("linha 24\n"), 8, "v");
         s.replace(s.find("linha 10\n"), 8, "dez");
         s.replace(s.find("linha 2\n"), 7, "dois");
         return s;
       }()},
      {"windows-1252", true, "latin.txt", latin,
       {{2, 2, "Café é bom.", {"Café com pão e manteiga, nação inteira."}}},
       "Ol\xE1, cora\xE7\xE3o! A\xE7\xE3o e informa\xE7\xE3o s\xE3o not\xED" "cias.\n"
       "Caf\xE9 \xE9 bom.\n"
       "Ver\xE3o, ma\xE7\xE3 e lim\xE3o: tr\xEAs cora\xE7\xF5" "es.\n"},
      {"espacos e acentos", true, "sub pasta/ação final.txt", abc, {{2, 2, "B", {"b"}}}, "a\nB\nc\nd\n"},
      {"nome com espaco no fim", true, "fim ", abc, {{2, 2, "B", {"b"}}}, "a\nB\nc\nd\n"},
      {"pasta", false, "solto.txt", abc, {{2, 2, "B", {"b"}}}, "a\nB\nc\nd\n"},
      {"pasta com espacos", false, "meu arquivo.txt", "a\r\nb\r\n", {{1, 1, "x", {"a"}}}, "x\r\nb\r\n"},
  };
  for (const Caso& c : casos) aplicar(c);
}

TEST_F(Patch, RefusesWhatAPatchCannotCarry) {
  struct Recusa {
    std::string nome, bytes;
    std::vector<SugestaoPatch> sugestoes;
    // Empty means the patch must be built after all; otherwise the exact debug text of the error.
    std::string erro;
  };
  const std::string latin =
      "Ol\xE1, cora\xE7\xE3o! A\xE7\xE3o e informa\xE7\xE3o s\xE3o not\xED" "cias.\n"
      "Caf\xE9 com p\xE3o e manteiga, na\xE7\xE3o inteira.\n"
      "Ver\xE3o, ma\xE7\xE3 e lim\xE3o: tr\xEAs cora\xE7\xF5" "es.\n";
  // The UTF-16 row passes its length, 6, because the bytes hold NULs that would end the string
  // early. The last two rows mark the border of windows-1252: the euro sign has a byte there and
  // goes through, the arrow has none and is refused.
  const std::vector<Recusa> recusas = {
      {"utf16.txt", std::string("\xFF\xFE" "a\0\n\0", 6), {}, R"(Codificacao { msg: "um .patch não leva arquivo em UTF-16LE" })"},
      {"cr.txt", "a\nb\rc\n", {}, R"(Codificacao { msg: "terminador CR sozinho não cabe num .patch" })"},
      {"latin.txt", latin, {{1, 1, "€ não", {"Olá, coração! Ação e informação são notícias."}}}, ""},
      {"latin2.txt", latin, {{1, 1, "→", {"Olá, coração! Ação e informação são notícias."}}},
       R"(Codificacao { msg: "a sugestão tem caracteres que windows-1252 não representa" })"},
  };
  for (const Recusa& c : recusas) {
    const std::string caminho = pasta / c.nome;
    temporario::escrever(caminho, c.bytes);
    auto r = marcas::gerar_patch(caminho, c.sugestoes, false, *raizes);
    if (c.erro.empty()) {
      ASSERT_TRUE(std::holds_alternative<marcas::PatchGerado>(r)) << c.nome;
      // The suggestion arrives as UTF-8 but must enter the patch in the file's own encoding, where
      // the euro sign is byte 80 and ã is byte E3.
      EXPECT_NE(std::get<marcas::PatchGerado>(r).bytes.find("+\x80 n\xE3o\n"), std::string::npos);
    } else {
      ASSERT_TRUE(std::holds_alternative<marcas::ErroMarcas>(r)) << c.nome;
      EXPECT_EQ(marcas::depuracao(std::get<marcas::ErroMarcas>(r)), c.erro);
    }
  }

  // A sensitive name is not read: everything counts as left out.
  temporario::escrever(pasta / "chave.pem", "a\n");
  // Sends one suggestion as an array of four and one as an object without "exact", so both
  // accepted forms are counted.
  auto r = chamar("kl_marks_patch", Json::parse(R"({"path":")" + pasta / "chave.pem" +
                                                R"(","sugestoes":[[1,1,"b",["a"]],{"line":1,"endLine":1,"suggestion":"c"}]})"));
  // The answer is an ordinary one with an empty text, not an error, and both suggestions are
  // counted in "excluidas".
  EXPECT_EQ(r.valor, Json::parse(R"({"texto":"","excluidas":2,"modo":"relativo_a_pasta","pasta":")" + pasta.caminho() + "\"}"));
}

// Strict about types, ranges and required fields, yet an unknown key such as "outra" is passed
// over.
TEST_F(Patch, TheCommandAnswersTheTextAndReadsSuggestionsStrictly) {
  temporario::escrever(pasta / "a.txt", "a\nb\n");
  auto r = chamar("kl_marks_patch", Json::parse(R"({"path":")" + pasta / "a.txt" +
                                                R"(","sugestoes":[{"line":2,"endLine":2,"suggestion":"B","exact":["b"],"outra":1}]})"));
  ASSERT_TRUE(r.ok) << r.valor;
  // The hunk covers both lines of the file, hence 1,2 on each side: "a" is context and "b" is
  // swapped for "B".
  EXPECT_EQ(r.valor["texto"], "--- a/a.txt\n+++ b/a.txt\n@@ -1,2 +1,2 @@\n a\n-b\n+B\n");
  // 4294967296 is 2 to the 32nd, the first integer too large for a u32. The array form takes
  // exactly four elements, so two and five are both refused.
  const std::vector<std::pair<std::string, std::string>> invalidas = {
      {R"([{"line":3.5,"endLine":2,"suggestion":"x"}])", "invalid type: floating point `3.5`, expected u32"},
      {R"([{"line":-1,"endLine":2,"suggestion":"x"}])", "invalid value: integer `-1`, expected u32"},
      {R"([{"line":4294967296,"endLine":2,"suggestion":"x"}])", "invalid value: integer `4294967296`, expected u32"},
      {R"([{"line":1,"endLine":2,"suggestion":null}])", "invalid type: null, expected a string"},
      {R"([{"line":1,"suggestion":"x"}])", "missing field `endLine`"},
      {R"([[1,2]])", "invalid length 2, expected struct SugestaoPatch with 4 elements"},
      {R"([[1,2,"x",[],1]])", "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& [lista, motivo] : invalidas) {
    auto e = chamar("kl_marks_patch", Json{{"path", pasta / "a.txt"}, {"sugestoes", Json::parse(lista)}});
    EXPECT_EQ(e.valor, "invalid args `sugestoes` for command `kl_marks_patch`: " + motivo);
  }
}

TEST_F(Patch, SavingAsksWhereAndWritesOnlyAnOrdinaryFile) {
  const std::string marcado = pasta / "repo/src/x.txt";
  // The marked file lies in a repository, so the patch is relative to its root and the dialog must
  // open there rather than in src.
  fs::create_directories(pasta / "repo");
  ASSERT_EQ(git(pasta / "repo", "init -q"), 0);
  temporario::escrever(marcado, "a\nb\n");
  const Json args{{"path", marcado},
                  {"sugestoes", Json::parse(R"([{"line":2,"endLine":2,"suggestion":"B","exact":["b"]}])")},
                  {"nome_sugerido", "x.txt.patch"}};

  // Cancelled: nothing.
  auto r = chamar("kl_marks_patch_save", args, "w2");
  // No destination has been set yet, which the command takes as a cancelled dialog and answers
  // with null.
  EXPECT_EQ(r.valor, nullptr);
  ASSERT_EQ(app.destinos.size(), 1u);
  EXPECT_EQ(app.destinos[0].nome, "x.txt.patch");
  EXPECT_EQ(app.destinos[0].pasta_inicial, pasta / "repo");
  EXPECT_EQ(app.destinos[0].janela, "w2");
  EXPECT_EQ(app.destinos[0].extensoes, (std::vector<std::string>{"patch", "diff"}));

  // One folder holds an existing file, a link to it and a FIFO. Opening a FIFO for writing
  // normally blocks until a reader comes, so the command has to refuse it rather than wait.
  const std::string saida = pasta / "saida";
  fs::create_directories(saida);
  temporario::escrever(saida + "/velho.patch", "conteúdo antigo que é mais longo");
  fs::create_symlink(saida + "/velho.patch", saida + "/link.patch");
  ::mkfifo((saida + "/fifo.patch").c_str(), 0600);
  struct Caso {
    std::string destino;
    // The answer as dumped JSON: a quoted path on success, an error object otherwise.
    std::string resposta;
  };
  // Order matters: velho.patch is saved before the link to it is tried, which the check through
  // the link after the loop relies on. A destination with ".." is answered in its resolved form.
  const std::vector<Caso> casos = {
      {saida + "/novo.patch", "\"" + saida + "/novo.patch\""},
      {saida + "/velho.patch", "\"" + saida + "/velho.patch\""},
      {saida + "/../saida/via.patch", "\"" + saida + "/via.patch\""},
      {saida + "/link.patch", R"({"tipo":"io","msg":"o destino é um link simbólico"})"},
      {saida + "/fifo.patch", R"({"tipo":"io","msg":"o destino não é um arquivo comum"})"},
      {marcado, R"({"tipo":"io","msg":"o destino é o próprio arquivo marcado"})"},
      {pasta / "repo/.git/x.patch", R"({"tipo":"caminho_negado"})"},
      {pasta / "falta/x.patch", R"x({"tipo":"io","msg":"No such file or directory (os error 2)"})x"},
      {"x.patch", R"({"tipo":"io","msg":"caminho sem pasta"})"},
      {saida + "/", R"({"tipo":"io","msg":"caminho sem nome de arquivo"})"},
  };
  const std::string esperado = "--- a/src/x.txt\n+++ b/src/x.txt\n@@ -1,2 +1,2 @@\n a\n-b\n+B\n";
  for (const Caso& c : casos) {
    app.resposta_do_destino = c.destino;
    r = chamar("kl_marks_patch_save", args);
    EXPECT_EQ(r.valor.dump(), c.resposta) << c.destino;
    if (r.ok) {
      // Reads the path that was answered, which also proves that the resolved form names the file
      // written.
      EXPECT_EQ(temporario::ler(r.valor.get<std::string>()), esperado);
    }
  }
  EXPECT_EQ(temporario::ler(marcado), "a\nb\n");
  EXPECT_EQ(temporario::ler(saida + "/link.patch"), esperado) << "the link's target was the earlier, ordinary save";
  // The refused save must not have put a plain file in the link's place either.
  EXPECT_TRUE(fs::is_symlink(saida + "/link.patch"));

  // Nothing to save: no dialog.
  app.destinos.clear();
  Json nada = args;
  nada["sugestoes"] = Json::parse(R"([{"line":2,"endLine":2,"suggestion":"B","exact":["mudou"]}])");
  EXPECT_EQ(chamar("kl_marks_patch_save", nada).valor, nullptr);
  // A cancelled dialog also answers null, so the empty list is what shows that nobody was asked.
  EXPECT_TRUE(app.destinos.empty());
}

// The name is what follows the last slash or backslash, with surrounding whitespace trimmed,
// U+00A0 and U+3000 included. ".patch" is added unless already there in either case, so "x.diff"
// becomes "x.diff.patch". An empty result, "." or ".." falls back to "marcacoes.patch".
TEST(MarcasNomePadrao, ProposesAPatchName) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"main.rs.patch", "main.rs.patch"}, {"notes.PATCH", "notes.PATCH"}, {"foo", "foo.patch"},
      {"dir/sub\\x.diff", "x.diff.patch"}, {"", "marcacoes.patch"},         {"   ", "marcacoes.patch"},
      {".", "marcacoes.patch"},            {"..", "marcacoes.patch"},       {"a/", "marcacoes.patch"},
      {"a\\", "marcacoes.patch"},          {".patch", ".patch"},            {"\xC2\xA0nome\xE3\x80\x80", "nome.patch"},
  };
  for (const auto& [dado, esperado] : casos) EXPECT_EQ(marcas::nome_padrao(dado), esperado) << dado;
}

}  // namespace

#include "marcas/diferenca.hpp"

namespace {

// A suggestion that changes every line of a long file must not make the
// search keep every diagonal it reached (its memory grows with the square of
// the edits): past its bound the region is given whole, still a valid hunk.
TEST(DiferencaDeMarcas, ManyEditsGiveTheRegionWhole) {
  std::string antes, depois;
  // Every tenth line stays: the shortest script would keep them, at 5,400
  // edits.
  for (int i = 0; i < 3000; ++i) {
    antes += (i % 10 == 5 ? "igual " : "velha ") + std::to_string(i) + "\n";
    // Lines whose number ends in 5 are equal on both sides, 300 of them. The other 2,700 need a
    // removal and an addition each, which makes the 5,400 edits.
    depois += (i % 10 == 5 ? "igual " : "nova ") + std::to_string(i) + "\n";
  }
  const std::string h = marcas::hunks(marcas::linhas_com_fim(antes), marcas::linhas_com_fim(depois));
  // Searching backwards from position 0 can match there alone, so this asks whether the hunk
  // begins with that header.
  ASSERT_EQ(h.rfind("@@ -1,3000 +1,3000 @@\n", 0), 0u) << h.substr(0, 80);
  std::size_t menos = 0, mais = 0;
  // Starts after the header and steps from line to line. It relies on the hunk ending in a
  // newline, since a failed search plus one would wrap to 0 and start over.
  for (std::size_t i = h.find('\n') + 1; i < h.size(); i = h.find('\n', i) + 1) {
    if (h[i] == '-') ++menos;
    if (h[i] == '+') ++mais;
  }
  // 3,000 and not 2,700: the equal lines are removed and added again too, which is what giving the
  // region whole means.
  EXPECT_EQ(menos, 3000u);
  EXPECT_EQ(mais, 3000u);
}

}  // namespace
