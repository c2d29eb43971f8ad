// The marks commands on real temporary folders, through the dispatcher: the
// store's files, merging saves, recovery from damaged files, adoption after a
// move and deleting everything.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "chamador.hpp"
#include "escrita/chave.hpp"
#include "marcas/documento.hpp"
#include "marcas/loja.hpp"

namespace {

using framework::Json;
namespace fs = std::filesystem;

// A complete mark in keyed form. The times go through as plain strings, so tests may pass "t"
// where the order does not matter. Empty lists need Json::array(), since empty braces would not
// make an array.
Json marca(const std::string& id, const std::string& updated, const std::string& note = "n") {
  return Json{{"id", id},
              {"created", "2024-01-01T00:00:00.000Z"},
              {"updated", updated},
              {"anchor", {{"line", 1}, {"endLine", 1}, {"exact", {"um"}}, {"prefix", Json::array()},
                          {"suffix", Json::array()}, {"lineHashes", {"h"}}}},
              {"note", note},
              {"suggestion", nullptr},
              {"orphan", false}};
}

// Gives each test one permitted root with one real file in it. The store does not exist until a
// save succeeds, and tests reach it two ways: through commands, and directly on disk by the paths
// below.
class Marcas : public chamador::Comandos {
 protected:
  void SetUp() override {
    // The base goes first, before its pasta and permitir are used.
    Comandos::SetUp();
    raiz = pasta / "raiz";
    arquivo = raiz + "/a.txt";
    temporario::escrever(arquivo, "um\ndois\n");
    permitir({raiz});
  }

  std::string loja() const { return dados.arquivo("marcacoes"); }
  // The key comes from the path alone, by the function in escrita, so a moved file gets a new key
  // and its old document stays under the former one. Adoption exists to bridge that.
  std::string chave(const std::string& caminho) const { return escrita::chave_do_documento(caminho); }
  std::string documento(const std::string& caminho) const { return loja() + "/" + chave(caminho) + ".json"; }
  std::string indice() const { return loja() + "/index.json"; }

  // Builds what a page would send. fileId is null because the store puts in its own, and removidas
  // is added only when there are tombstones.
  Json doc(const std::string& caminho, Json marcas, Json removidas = Json::array()) {
    Json d{{"schema", 1}, {"path", caminho}, {"fileId", nullptr}, {"docHash", "h1"}, {"marks", std::move(marcas)}};
    if (!removidas.empty()) d["removidas"] = std::move(removidas);
    return d;
  }
  // Sends the same path as the argument and inside the document; a save where the two differ is
  // refused.
  chamador::Resposta salvar(const std::string& caminho, Json marcas, Json removidas = Json::array()) {
    return chamar("kl_marks_save", Json{{"path", caminho}, {"doc", doc(caminho, std::move(marcas), std::move(removidas))}});
  }
  chamador::Resposta ler(const std::string& caminho) { return chamar("kl_marks_get", Json{{"path", caminho}}); }

  // One string per event: target, name and payload. The payload is dumped as JSON, so a key
  // appears between quotes.
  std::vector<std::string> eventos() {
    std::vector<std::string> r;
    for (const auto& e : app.eventos) r.push_back(e.alvo + " " + e.nome + " " + e.payload.dump());
    return r;
  }
  // Directory order is unspecified, so the names are sorted before they are compared.
  std::vector<std::string> nomes_na_loja() {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(loja())) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }

  std::string raiz, arquivo;
};

TEST_F(Marcas, FirstSaveCreatesThePrivateStoreAndGetAnswersIt) {
  auto vazio = ler(arquivo);
  ASSERT_TRUE(vazio.ok) << vazio.valor;
  EXPECT_FALSE(fs::exists(loja())) << "reading creates nothing";
  EXPECT_EQ(vazio.valor["schema"], 1);
  EXPECT_EQ(vazio.valor["path"], arquivo);
  EXPECT_EQ(vazio.valor["chave"], chave(arquivo));
  // A document that was never saved is answered as an empty one with an empty hash, but with its
  // key and file id already filled in.
  EXPECT_EQ(vazio.valor["docHash"], "");
  EXPECT_EQ(vazio.valor["fileId"], vazio.valor["fileIdAtual"]);
  EXPECT_TRUE(vazio.valor["fileId"].get<std::string>().starts_with("vol:"));
  EXPECT_FALSE(vazio.valor.contains("aviso"));

  // The page claims a file id, a key and a notice of its own. The answer must carry the values of
  // the store instead, and no notice.
  Json pagina = doc(arquivo, Json::array({marca("m1", "2024-01-01T00:00:00.001Z")}));
  pagina["fileId"] = "inventado";
  pagina["chave"] = "0000000000000000";
  pagina["aviso"] = true;
  auto salvo = chamar("kl_marks_save", Json{{"path", arquivo}, {"doc", pagina}});
  ASSERT_TRUE(salvo.ok) << salvo.valor;
  EXPECT_EQ(salvo.valor["fileId"], vazio.valor["fileIdAtual"]);
  EXPECT_EQ(salvo.valor["chave"], chave(arquivo));
  EXPECT_FALSE(salvo.valor.contains("aviso"));
  // Exactly one event, sent to every window, with the key of the document and not its path.
  EXPECT_EQ(eventos(), std::vector<std::string>{"* kl://marks-changed \"" + chave(arquivo) + "\""});

  struct stat st {};
  ASSERT_EQ(::stat(loja().c_str(), &st), 0);
  // The mask drops the file type bits. The folder is 0700 and the document 0600, so other users
  // can neither list nor read the marks.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(documento(arquivo).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file holds exactly what the compact writer makes of the answer, so the page and the disk
  // agree byte for byte.
  EXPECT_EQ(temporario::ler(documento(arquivo)), marcas::texto_do_documento(marcas::documento_de_json(salvo.valor)));
  // n is the number of marks in the document, here 1.
  EXPECT_EQ(temporario::ler(indice()), R"({"schema":1,"arquivos":[{"chave":")" + chave(arquivo) + R"(","path":")" +
                                           arquivo + R"(","fileId":")" +
                                           salvo.valor["fileId"].get<std::string>() + R"(","n":1}]})");

  auto lido = ler(arquivo);
  ASSERT_TRUE(lido.ok);
  EXPECT_EQ(lido.valor["marks"], salvo.valor["marks"]);
  EXPECT_EQ(lido.valor["docHash"], "h1");
}

TEST_F(Marcas, SavesMergeWithWhatAnotherWindowStored) {
  // Both marks carry .001. The tombstone for "a" below carries .003, which is later, so it wins;
  // "b" is merely not mentioned, and that is no deletion.
  ASSERT_TRUE(salvar(arquivo, Json::array({marca("a", "2024-01-01T00:00:00.001Z"), marca("b", "2024-01-01T00:00:00.001Z")})).ok);
  // Another window never saw "b", deletes "a" and adds "c".
  auto r = salvar(arquivo, Json::array({marca("c", "2024-01-01T00:00:00.002Z")}),
                  Json::array({Json{{"id", "a"}, {"em", "2024-01-01T00:00:00.003Z"}}}));
  ASSERT_TRUE(r.ok) << r.valor;
  std::vector<std::string> ids;
  for (const Json& m : r.valor["marks"]) ids.push_back(m["id"]);
  // The stored "b" comes before the new "c", the same order that fundir gives.
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(r.valor["removidas"], Json::parse(R"([{"id":"a","em":"2024-01-01T00:00:00.003Z"}])"));

  // All deleted: the file stays with its tombstones and leaves the index.
  r = salvar(arquivo, Json::array(), Json::array({Json{{"id", "b"}, {"em", "2024-02-01T00:00:00.000Z"}},
                                                  Json{{"id", "c"}, {"em", "2024-02-01T00:00:00.000Z"}}}));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.valor["marks"].empty());
  // Deleting the file would lose the tombstones, and a window still holding an old "b" could then
  // bring it back with its next save.
  EXPECT_TRUE(fs::exists(documento(arquivo)));
  EXPECT_EQ(temporario::ler(indice()), R"({"schema":1,"arquivos":[]})");
}

TEST_F(Marcas, SaveRefusesInTheOrderOfItsChecks) {
  temporario::escrever(pasta / "fora/b.txt", "x");
  const std::string outro = raiz + "/outro.txt";
  Json quinhentas = Json::array();
  // One mark above the limit of 500.
  for (int i = 0; i < 501; ++i) quinhentas.push_back(marca("m" + std::to_string(i), "t"));
  struct Caso {
    std::string path;
    Json doc;
    std::string erro;
  };
  // Wrong in two ways when sent for arquivo: the schema is 2 and the path is another. The expected
  // answer names the schema, which proves that check runs before the one on the path.
  Json schema2 = doc(outro, Json::array());
  schema2["schema"] = 2;
  // The path must match to the letter, so A.txt is not a.txt. The last row uses the delimiter x
  // because its text contains )" and would end a plain raw string early.
  const std::vector<Caso> casos = {
      {pasta / "fora/b.txt", doc(pasta / "fora/b.txt", Json::array()), R"({"tipo":"fora_da_cerca"})"},
      {arquivo, schema2, R"({"tipo":"schema_ausente"})"},
      {arquivo, doc(outro, Json::array()), R"({"tipo":"path_diverge"})"},
      {arquivo, doc(raiz + "/A.txt", Json::array()), R"({"tipo":"path_diverge"})"},
      {arquivo, doc(arquivo, quinhentas), R"x({"tipo":"teto","motivo":"501 marcas (máximo 500)"})x"},
  };
  for (const Caso& c : casos) {
    auto r = chamar("kl_marks_save", Json{{"path", c.path}, {"doc", c.doc}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor.dump(), c.erro) << c.path;
  }
  // No refusal leaves a trace: neither the folder nor an event.
  EXPECT_FALSE(fs::exists(loja()));
  EXPECT_TRUE(app.eventos.empty());

  // The page's document with a repeated key keeps the last; a bad mark never
  // reaches the store.
  auto r = chamar("kl_marks_save", Json{{"path", arquivo}, {"doc", Json{{"schema", 1}, {"path", arquivo}, {"docHash", "h"}, {"marks", Json::array({Json{{"id", "x"}}})}}}});
  EXPECT_FALSE(r.ok);
  // A mark that cannot be read fails as a bad argument, a plain string, and not as an object with
  // a tipo. The message names the first field missing after id.
  EXPECT_EQ(r.valor, "invalid args `doc` for command `kl_marks_save`: missing field `created`");
}

TEST_F(Marcas, SensitiveFilesKeepNoQuotedText) {
  const std::string env = raiz + "/.env";
  temporario::escrever(env, "SEGREDO=1\n");
  // The exact list already quotes "um"; a suggestion and a prefix are added so that three places
  // hold text from the file.
  Json m = marca("m", "t");
  m["suggestion"] = "SEGREDO=2";
  m["anchor"]["prefix"] = {"antes"};
  auto r = salvar(env, Json::array({m}));
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["marks"][0]["anchor"]["exact"], Json::array());
  EXPECT_EQ(r.valor["marks"][0]["anchor"]["prefix"], Json::array());
  // A suggestion counts as quoted text, since it could repeat the secret. The line hashes and the
  // user's own note are kept.
  EXPECT_EQ(r.valor["marks"][0]["suggestion"], nullptr);
  EXPECT_EQ(r.valor["marks"][0]["anchor"]["lineHashes"], Json::array({"h"}));
  EXPECT_EQ(r.valor["marks"][0]["note"], "n");
}

TEST_F(Marcas, DamagedFilesAreSetAsideAndTheNoticesToldApart) {
  ASSERT_TRUE(salvar(arquivo, Json::array({marca("a", "t")})).ok);
  const std::string outro = raiz + "/b.txt";
  temporario::escrever(outro, "b\n");
  ASSERT_TRUE(salvar(outro, Json::array({marca("b", "t")})).ok);

  // A damaged index: set aside, rebuilt from the documents, written back.
  temporario::escrever(indice(), R"({"schema":1,"arquivos":[]} lixo)");
  auto r = ler(arquivo);
  ASSERT_TRUE(r.ok) << r.valor;
  // A rebuilt index has its own flag. aviso is kept for a damaged document, where marks were lost;
  // here they are intact.
  EXPECT_EQ(r.valor["indiceReconstruido"], true);
  EXPECT_FALSE(r.valor.contains("aviso"));
  EXPECT_EQ(r.valor["marks"].size(), 1u);
  auto rebuilt = marcas::indice_do_texto(temporario::ler(indice()).value_or(""));
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->arquivos.size(), 2u);
  // The flag belongs to the read that did the rebuilding, because the new index is on disk
  // afterwards.
  r = ler(arquivo);
  EXPECT_FALSE(r.valor.contains("indiceReconstruido"));

  // A missing index while documents exist is rebuilt too.
  fs::remove(indice());
  r = ler(arquivo);
  EXPECT_EQ(r.valor["indiceReconstruido"], true);
  EXPECT_EQ(marcas::indice_do_texto(temporario::ler(indice()).value_or(""))->arquivos.size(), 2u);

  // A damaged document (a byte-order mark, then another schema): set aside,
  // its index entry gone, the answer flagged.
  temporario::escrever(documento(outro), "\xEF\xBB\xBF{}");
  r = ler(outro);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.valor["aviso"], true);
  EXPECT_FALSE(r.valor.contains("indiceReconstruido"));
  EXPECT_TRUE(r.valor["marks"].empty());
  EXPECT_EQ(marcas::indice_do_texto(temporario::ler(indice()).value_or(""))->arquivos.size(), 1u);
  // The damaged file has moved out of the way, so the next read finds no document and has nothing
  // to warn about.
  EXPECT_FALSE(ler(outro).valor.contains("aviso"));

  std::string d = marcas::texto_do_documento(*marcas::documento_do_texto(temporario::ler(documento(arquivo)).value()));
  // The 10 characters of "schema":1 are replaced. The text reader itself accepts other schema
  // numbers, so it is the store that turns this one down.
  d.replace(d.find("\"schema\":1"), 10, "\"schema\":2");
  temporario::escrever(documento(arquivo), d);
  EXPECT_EQ(ler(arquivo).valor["aviso"], true);

  int de_lado = 0;
  for (const std::string& n : nomes_na_loja()) de_lado += n.find(".corrompido-") != std::string::npos;
  // One damaged index and two damaged documents. The index that was removed by hand left nothing
  // to set aside.
  EXPECT_EQ(de_lado, 3);
}

// Files of gigabytes (a sparse one costs its maker nothing) are what no write
// of the store makes: set aside unread, as damaged ones are.
TEST_F(Marcas, FilesOfGigabytesAreSetAsideUnread) {
  ASSERT_TRUE(salvar(arquivo, Json::array({marca("a", "t")})).ok);
  const std::string outro = raiz + "/b.txt";
  temporario::escrever(outro, "b\n");
  ASSERT_TRUE(salvar(outro, Json::array({marca("b", "t")})).ok);

  // The index is now too large to read, but both documents are fine, so the rebuild finds two
  // entries.
  temporario::escrever_esparso(indice());
  auto r = ler(arquivo);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["indiceReconstruido"], true);
  EXPECT_EQ(r.valor["marks"].size(), 1u);
  EXPECT_EQ(marcas::indice_do_texto(temporario::ler(indice()).value_or(""))->arquivos.size(), 2u);

  // A rebuild passes over a document of gigabytes; reading it sets it aside.
  temporario::escrever_esparso(documento(outro));
  // Removing the index forces a rebuild while the huge document is still in place.
  fs::remove(indice());
  r = ler(arquivo);
  EXPECT_EQ(r.valor["indiceReconstruido"], true);
  // Just the entry for arquivo: the rebuild skips the huge document without failing and without
  // setting it aside.
  EXPECT_EQ(marcas::indice_do_texto(temporario::ler(indice()).value_or(""))->arquivos.size(), 1u);
  r = ler(outro);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["aviso"], true);
  EXPECT_TRUE(r.valor["marks"].empty());

  int de_lado = 0;
  for (const std::string& n : nomes_na_loja()) {
    if (n.find(".corrompido-") == std::string::npos) continue;
    // The full size shows that the file was renamed as it stood, neither cut nor rewritten.
    EXPECT_EQ(fs::file_size(loja() + "/" + n), temporario::GIGABYTES_ESPARSOS) << n;
    ++de_lado;
  }
  // The index from the first half and the document from the second.
  EXPECT_EQ(de_lado, 2);
}

TEST_F(Marcas, ASetAsideNeverReplacesAFileOfTheSameName) {
  ASSERT_TRUE(salvar(arquivo, Json::array({marca("a", "t")})).ok);
  temporario::escrever(documento(arquivo), "lixo");
  // Every name the next few seconds could give is taken already.
  const auto agora = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string prefixo = chave(arquivo) + ".corrompido-";
  // The names carry a time in milliseconds, so 3000 files cover three seconds from agora on.
  for (long long ms = agora; ms < agora + 3000; ++ms)
    temporario::escrever(loja() + "/" + prefixo + std::to_string(ms) + ".json", "antigo");
  auto r = ler(arquivo);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.valor["aviso"], true);
  std::vector<std::string> de_lado;
  int antigos = 0;
  for (const std::string& n : nomes_na_loja()) {
    if (!n.starts_with(prefixo)) continue;
    // Contents tell the files apart: "lixo" is the document just set aside, and anything else must
    // still read "antigo". A replaced file would show up as a count below 3000.
    const std::string conteudo = temporario::ler(loja() + "/" + n).value_or("");
    if (conteudo == "lixo") de_lado.push_back(n);
    else EXPECT_EQ(conteudo, "antigo") << n;
    antigos += conteudo == "antigo";
  }
  EXPECT_EQ(antigos, 3000);
  ASSERT_EQ(de_lado.size(), 1u);
  // Its time fell among the taken names (unless a slow machine took longer
  // than the window to write them): it took the next free suffix.
  const long long ms = std::stoll(de_lado[0].substr(prefixo.size()));
  if (ms < agora + 3000) {
    EXPECT_EQ(de_lado[0], prefixo + std::to_string(ms) + "-1.json");
  }
}

TEST_F(Marcas, LimitsOfTheFolderApplyToNewDocumentsOnly) {
  ASSERT_TRUE(salvar(arquivo, Json::array({marca("a", "t")})).ok);
  // With the document and index.json this makes 5001 entries. The names are not those of
  // documents, yet they count towards the limit.
  for (int i = 0; i < 4999; ++i) temporario::escrever(loja() + "/x" + std::to_string(i), "");
  const std::string novo = raiz + "/novo.txt";
  temporario::escrever(novo, "n\n");
  auto r = salvar(novo, Json::array({marca("a", "t")}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor.dump(), R"x({"tipo":"teto","motivo":"5001 arquivos na pasta (máximo 5001)"})x");
  // The folder is just as full, but this document already has its file, so saving it adds none.
  EXPECT_TRUE(salvar(arquivo, Json::array({marca("b", "t")})).ok);
}

TEST_F(Marcas, AdoptionMovesTheMarksOfTheSameFileOnly) {
  ASSERT_TRUE(salvar(arquivo, Json::array({marca("a", "t"), marca("b", "t")})).ok);
  const std::string movido = raiz + "/movido.txt";
  // A rename keeps the identity of the file, which is what links the new path to the marks stored
  // under the old one.
  fs::rename(arquivo, movido);

  auto oferta = ler(movido);
  ASSERT_TRUE(oferta.ok);
  // Reading the new path only offers the marks: the answer names the old path and its two marks,
  // and nothing moves until the adopt command.
  EXPECT_EQ(oferta.valor["candidato"], (Json{{"path", arquivo}, {"n", 2}}));

  // Another file at the new place proves nothing.
  const std::string impostor = raiz + "/impostor.txt";
  temporario::escrever(impostor, "outro\n");
  auto r = chamar("kl_marks_adopt", Json{{"de", arquivo}, {"para", impostor}});
  EXPECT_EQ(r.valor.dump(), R"({"tipo":"file_id_nao_bate"})");
  // A source without stored marks gets the same answer as a file that does not match.
  r = chamar("kl_marks_adopt", Json{{"de", raiz + "/nunca.txt"}, {"para", movido}});
  EXPECT_EQ(r.valor.dump(), R"({"tipo":"file_id_nao_bate"})");
  r = chamar("kl_marks_adopt", Json{{"de", arquivo}, {"para", pasta / "fora.txt"}});
  EXPECT_EQ(r.valor.dump(), R"({"tipo":"fora_da_cerca"})");

  // The old place lies outside the roots now: it is only looked up.
  {
    // The roots are shared, so they are changed under their lock, and the braces release it before
    // the next command runs. From here on, movido is the one path permitted.
    std::lock_guard lk(raizes->trava);
    raizes->pastas.clear();
    raizes->arquivos = {movido};
  }
  // Drops the event of the first save, so the list below holds those of the adoption alone.
  app.eventos.clear();
  r = chamar("kl_marks_adopt", Json{{"de", arquivo}, {"para", movido}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["path"], movido);
  EXPECT_EQ(r.valor["chave"], chave(movido));
  EXPECT_EQ(r.valor["marks"].size(), 2u);
  EXPECT_EQ(r.valor["docHash"], "h1");
  // Two events, the old key first: a window showing either path learns that its marks changed.
  EXPECT_EQ(eventos(), (std::vector<std::string>{"* kl://marks-changed \"" + chave(arquivo) + "\"",
                                                 "* kl://marks-changed \"" + chave(movido) + "\""}));
  EXPECT_FALSE(fs::exists(documento(arquivo)));
  auto i = marcas::indice_do_texto(temporario::ler(indice()).value_or(""));
  ASSERT_EQ(i->arquivos.size(), 1u);
  EXPECT_EQ(i->arquivos[0].chave, chave(movido));

  EXPECT_FALSE(ler(movido).valor.contains("candidato"));
  // Adopting again is refused because the first adoption left nothing under the old path.
  r = chamar("kl_marks_adopt", Json{{"de", arquivo}, {"para", movido}});
  EXPECT_EQ(r.valor.dump(), R"({"tipo":"file_id_nao_bate"})");
}

TEST_F(Marcas, AdoptionMergesWithMarksAlreadyAtTheNewPlace) {
  ASSERT_TRUE(salvar(arquivo, Json::array({marca("a", "t"), marca("b", "t1", "velha")})).ok);
  const std::string movido = raiz + "/movido.txt";
  fs::rename(arquivo, movido);
  // Both places now hold a "b". The one at the new place is later, t2 against t1, and must win.
  ASSERT_TRUE(salvar(movido, Json::array({marca("b", "t2", "nova"), marca("c", "t")})).ok);
  auto r = chamar("kl_marks_adopt", Json{{"de", arquivo}, {"para", movido}});
  ASSERT_TRUE(r.ok) << r.valor;
  std::vector<std::string> notas;
  for (const Json& m : r.valor["marks"]) notas.push_back(m["id"].get<std::string>() + "=" + m["note"].get<std::string>());
  // The marks at the new place act as the stored side and come first, "b" then "c"; the adopted
  // "a" follows as a newcomer.
  EXPECT_EQ(notas, (std::vector<std::string>{"b=nova", "c=n", "a=n"}));
}

TEST_F(Marcas, ClearAllAsksWithTheCountsAndDeletesTheIndexLast) {
  // With no store there is nothing to count, so the answer is false and no question is asked.
  auto nada = chamar("kl_marks_clear_all", Json::object());
  EXPECT_EQ(nada.valor, false);
  EXPECT_TRUE(app.perguntas.empty());

  ASSERT_TRUE(salvar(arquivo, Json::array({marca("a", "t")})).ok);
  const std::string outro = raiz + "/b.txt";
  temporario::escrever(outro, "b\n");
  ASSERT_TRUE(salvar(outro, Json::array({marca("a", "t"), marca("b", "t")})).ok);
  temporario::escrever(loja() + "/0123456789ABCDEF.json", "{}");  // not listed, deleted all the same
  // Names close to that of a document: an extension in capitals, 17 digits instead of 16, and a
  // file set aside. The clear must leave these three alone.
  temporario::escrever(loja() + "/0123456789abcdef.JSON", "{}");
  temporario::escrever(loja() + "/0123456789abcdef0.json", "{}");
  temporario::escrever(loja() + "/aaaaaaaaaaaaaaaa.corrompido-1.json", "{}");

  app.eventos.clear();
  app.resposta_da_pergunta = false;
  EXPECT_EQ(chamar("kl_marks_clear_all", Json::object()).valor, false);
  ASSERT_EQ(app.perguntas.size(), 1u);
  // The language is not fixed by the test, so the label of the button tells which text to expect.
  const bool pt = app.perguntas[0].confirmar == "Apagar";
  // The counts are 1 + 2 marks in two files. The unlisted document with the name in capitals is
  // not counted, though it is deleted later.
  EXPECT_EQ(app.perguntas[0].texto, pt ? "Apagar 3 marcações em 2 arquivos? Isto não pode ser desfeito."
                                       : "Delete 3 marks in 2 files? This cannot be undone.");
  EXPECT_TRUE(app.eventos.empty());
  EXPECT_TRUE(fs::exists(indice()));

  // A document that cannot be deleted (a folder by that name) stops the
  // clear before the index goes, so the next clear still finds what is left.
  fs::create_directory(loja() + "/ffffffffffffffff.json");
  // The file inside matters: an empty folder could be removed like a file, and the failure would
  // not happen.
  temporario::escrever(loja() + "/ffffffffffffffff.json/x", "");
  app.resposta_da_pergunta = true;
  auto falha = chamar("kl_marks_clear_all", Json::object());
  EXPECT_FALSE(falha.ok);
  EXPECT_EQ(falha.valor["tipo"], "disco_cheio");
  EXPECT_TRUE(fs::exists(indice()));
  // A clear that stopped halfway announces nothing.
  EXPECT_TRUE(app.eventos.empty());
  fs::remove_all(loja() + "/ffffffffffffffff.json");

  auto r = chamar("kl_marks_clear_all", Json::object());
  EXPECT_EQ(r.valor, true);
  EXPECT_EQ(nomes_na_loja(), (std::vector<std::string>{"0123456789abcdef.JSON", "0123456789abcdef0.json",
                                                       "aaaaaaaaaaaaaaaa.corrompido-1.json"}));
  // One event with "*" stands for every document, instead of one event for each key.
  EXPECT_EQ(eventos(), std::vector<std::string>{"* kl://marks-changed \"*\""});

  const std::string um = raiz + "/c.txt";
  temporario::escrever(um, "c\n");
  ASSERT_TRUE(salvar(um, Json::array({marca("a", "t")})).ok);
  chamar("kl_marks_clear_all", Json::object());
  // The singular form in both words. The three files left over from the first clear do not add to
  // the counts.
  EXPECT_EQ(app.perguntas.back().texto, pt ? "Apagar 1 marcação em 1 arquivo? Isto não pode ser desfeito."
                                           : "Delete 1 mark in 1 file? This cannot be undone.");
}

}  // namespace
