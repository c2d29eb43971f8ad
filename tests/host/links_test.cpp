/*
 * Checks how a link written in an open document is turned into a file path, and how the command
 * that reads linked files behaves. Each test builds real files under a temporary folder, allows
 * only the work folder, and then asks either the resolver directly or the command by name. The
 * path has to stay inside the document's own folder, which is narrower than the allowed folder, so
 * a sibling folder under work is refused. The command tests also look at what a read leaves in the
 * list of allowed files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "alcance/cerca.hpp"
#include "alcance/raizes.hpp"
#include "chamador.hpp"
#include "links/resolver.hpp"

namespace {

namespace fs = std::filesystem;
using links::resolver_link;
using chamador::erro_leitura;
using framework::Json;

constexpr const char* FORA_DA_PASTA = "Fora da pasta do arquivo aberto.";
constexpr const char* REDE = "Caminho de rede que você não abriu: o Kelvaro não o segue.";
constexpr const char* FORA = "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.";

// A document in work/docs; work is an allowed folder.
struct Links : chamador::Comandos {
  std::string work, docs, doc;
  void SetUp() override {
    // The base SetUp runs first because the lines below already use the temporary folder and the
    // allowed roots.
    Comandos::SetUp();
    work = pasta / "work";
    docs = work + "/docs";
    doc = docs + "/leia.md";
    temporario::escrever(doc, "# doc");
    temporario::escrever(docs + "/sub/x.md", "x");
    temporario::escrever(docs + "/irmao.md", "irmão");
    temporario::escrever(work + "/other/notes.md", "notas");
    permitir({work});
  }
  // Folds both outcomes into one Json value, a plain string for a resolved path and an error
  // object for a refusal, so a table can hold either. An empty base means the usual document.
  Json resolver(const std::string& src, const std::string& base = "") {
    auto r = resolver_link(base.empty() ? doc : base, src, *raizes);
    if (auto* e = std::get_if<alcance::ErroLeitura>(&r)) return despacho::json(*e);
    return std::get<std::string>(r);
  }
};

TEST_F(Links, TargetsInsideTheDocumentFolder) {
  // The first link leads to a folder that is allowed but lies outside docs. The second is
  // relative, so it points at docs/sub/x.md. Together they show that the place a link ends up at
  // decides, not the place where the link sits.
  fs::create_directory_symlink(work + "/other", docs + "/para-fora");
  fs::create_symlink("sub/x.md", docs + "/para-dentro.md");
  const std::pair<std::string, Json> casos[] = {
      {"sub/x.md", docs + "/sub/x.md"},
      {"sub\\x.md", docs + "/sub/x.md"},
      {"./sub/x.md", docs + "/sub/x.md"},
      {"sub/../irmao.md", docs + "/irmao.md"},
      {"sub//x.md", docs + "/sub/x.md"},
      {docs + "/sub/x.md", docs + "/sub/x.md"},
      {"para-dentro.md", docs + "/sub/x.md"},
      {"sub", docs + "/sub"},  // a folder resolves; the read refuses it
      {".", docs},
      {"../other/notes.md", erro_leitura("cerca", FORA_DA_PASTA)},
      {"sub/../../other/notes.md", erro_leitura("cerca", FORA_DA_PASTA)},
      {"para-fora/notes.md", erro_leitura("cerca", FORA_DA_PASTA)},
      {work + "/other/notes.md", erro_leitura("cerca", FORA_DA_PASTA)},
      {"/etc/passwd", erro_leitura("cerca", FORA_DA_PASTA)},
      {"nada.md", erro_leitura("io", "No such file or directory (os error 2)")},
      {"", erro_leitura("cerca", "Caminho vazio.")},
      {"https://exemplo.com/a.md", erro_leitura("cerca", "Só caminho de arquivo é aceito; URL, não.")},
      {"file:///etc/passwd", erro_leitura("cerca", "Só caminho de arquivo é aceito; URL, não.")},
      {"//servidor/share/a.md", erro_leitura("cerca", REDE)},
      {"\\\\servidor\\share\\a.md", erro_leitura("cerca", REDE)},
      {"/proc/self/environ", erro_leitura("cerca", REDE)},
  };
  for (const auto& [src, esperado] : casos) EXPECT_EQ(resolver(src), esperado) << src;
}

TEST_F(Links, TheDocumentMustBeAnAllowedFile) {
  temporario::escrever(pasta / "solto.md", "x");
  // Gives docs a second name. With the base work/docs-link/leia.md, the source sub/x.md must come
  // out as docs/sub/x.md, the real folder and not the alias.
  fs::create_directory_symlink(docs, work + "/docs-link");
  const std::pair<std::string, Json> casos[] = {
      {pasta / "solto.md", erro_leitura("cerca", FORA)},
      {docs + "/apagado.md", erro_leitura("cerca", "O documento de origem não é um arquivo.")},
      {docs, erro_leitura("cerca", "O documento de origem não é um arquivo.")},
      {work + "/docs-link/leia.md", docs + "/sub/x.md"},  // the base as sent, its folder resolved
  };
  for (const auto& [base, esperado] : casos) EXPECT_EQ(resolver("sub/x.md", base), esperado) << base;
}

TEST_F(Links, ASharedMountNobodyOpenedIsNeverTouched) {
  const std::string montado = work + "/remoto";
  fs::create_directories(montado);
  temporario::escrever(montado + "/a.md", "a");
  fs::create_directory_symlink(montado, docs + "/atalho-remoto");
  // Replaces the mount table with two records: a local ext4 root, and an nfs4 mount at the folder
  // made above. The folder is really local, so only this text makes it count as remote. The path
  // is captured by value, so the function holds its own copy.
  raizes->fonte_de_montagens = [montado] {
    return "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:50 / " + montado + " rw - nfs4 srv:/x rw\n";
  };
  // This path is outside the document's folder and also on the remote mount. The network refusal
  // is expected, so that check has to win over the folder check.
  EXPECT_EQ(resolver(montado + "/a.md"), erro_leitura("cerca", REDE));
  EXPECT_EQ(resolver("atalho-remoto/a.md"), erro_leitura("cerca", REDE));
}

TEST_F(Links, LinkedReadAllowsTheFileForLater) {
  auto r = chamar("kl_read_linked_file", Json{{"base", doc}, {"src", "sub/x.md"}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["path"], docs + "/sub/x.md");
  EXPECT_EQ(r.valor["name"], "x.md");
  EXPECT_EQ(r.valor["text"], "x");
  const auto arquivo = temporario::ler(dados.arquivo("roots-allow.json"));
  ASSERT_TRUE(arquivo);
  // The file on disk must name the resolved path, not the sub/x.md that was sent.
  EXPECT_EQ(Json::parse(*arquivo)["arquivos"][0]["caminho"], docs + "/sub/x.md");

  // Readable on its own once the allowed folder is gone from the lists.
  {
    // The braces release the lock before the next command is called, so that command can take it
    // itself.
    std::lock_guard lk(raizes->trava);
    raizes->pastas.clear();
  }
  // The linked file was allowed on its own and still reads. The document was covered only by the
  // work folder, so it is refused once that folder is gone.
  EXPECT_TRUE(chamar("kl_read_file", Json{{"path", docs + "/sub/x.md"}}).ok);
  EXPECT_FALSE(chamar("kl_read_file", Json{{"path", doc}}).ok);
}

TEST_F(Links, LinkedReadRefusalsAddNothing) {
  // The expected side is Json because a missing argument is answered with a plain string, while
  // the other refusals are error objects.
  const std::pair<Json, Json> casos[] = {
      {Json{{"base", doc}, {"src", "sub"}}, erro_leitura("io", "sub virou uma pasta — não há arquivo para mostrar.")},
      {Json{{"base", doc}, {"src", "../other/notes.md"}}, erro_leitura("cerca", FORA_DA_PASTA)},
      {Json{{"base", doc}, {"src", "falta.md"}}, erro_leitura("io", "No such file or directory (os error 2)")},
      {Json{{"base", doc}},
       "invalid args `src` for command `kl_read_linked_file`: command kl_read_linked_file missing "
       "required key src"},
  };
  for (const auto& [args, erro] : casos) {
    auto r = chamar("kl_read_linked_file", args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, erro) << args;
  }
  // Checked after the whole table, so a single refused read that allowed its target would show
  // here.
  EXPECT_TRUE(arquivos_permitidos().empty());
}

}  // namespace
