// The marks' records: the strict reader in both forms, the compact writer
// byte for byte, the clean-up of a page's marks, and the merge of saves.
#include <gtest/gtest.h>

#include <string>

#include "alcance/leitura.hpp"
#include "marcas/documento.hpp"
#include "marcas/fundir.hpp"
#include "marcas/loja.hpp"

namespace {

using framework::Json;
using namespace marcas;

// An anchor with each of its six members present and the four lists empty, so a case built on it
// passes or fails for what the case itself changes.
const std::string ANCORA = R"({"line":1,"endLine":2,"exact":[],"prefix":[],"suffix":[],"lineHashes":[]})";

// Pastes text rather than building JSON: id goes in unescaped, and extra lands right after the
// note, so it must be empty or start with a comma.
std::string marca_json(const std::string& id = "m1", const std::string& extra = "") {
  return R"({"id":")" + id + R"(","created":"c","updated":"u","anchor":)" + ANCORA + R"(,"note":"n")" + extra + "}";
}

// marcas is the raw inside of the list: nothing, or marks in keyed or array form. extra follows
// the marks, so repeating an earlier key there, such as path, puts a real duplicate in the text.
std::string doc_json(const std::string& marcas, const std::string& extra = "") {
  return R"({"schema":1,"path":"/p","fileId":null,"docHash":"h","marks":[)" + marcas + "]" + extra + "}";
}

TEST(MarcasLeitor, AcceptsAndRefusesAsTheFormSays) {
  struct Caso {
    std::string texto;
    // True when the reader must return a value; a refusal is an empty optional.
    bool le;
  };
  const std::vector<Caso> casos = {
      {doc_json(marca_json()), true},
      {doc_json(marca_json(), R"(,"removidas":[],"chave":"k","aviso":false,"candidato":null,"fileIdAtual":null)"), true},
      {doc_json("", R"(,"desconhecida":{"a":[1,{"b":null}]})"), true},
      {doc_json("") + "\n", true},
      {doc_json("") + "x", false},
      {"\xEF\xBB\xBF" + doc_json(""), false},
      {R"({"schema":1,"path":"/p","docHash":"h","marks":[]})", true},  // fileId missing: null
      {R"({"schema":1,"path":"/p","fileId":null,"marks":[]})", false},  // docHash missing
      {doc_json("", R"(,"removidas":null)"), false},
      {doc_json("", R"(,"chave":null)"), false},
      {doc_json("", R"(,"aviso":null)"), false},
      {doc_json("", R"(,"path":"/q")"), false},  // duplicate key
      {R"({"schema":1.0,"path":"/p","fileId":null,"docHash":"h","marks":[]})", false},
      {R"({"schema":-1,"path":"/p","fileId":null,"docHash":"h","marks":[]})", false},
      {R"({"schema":4294967296,"path":"/p","fileId":null,"docHash":"h","marks":[]})", false},
      {R"({"schema":4294967295,"path":"/p","fileId":null,"docHash":"h","marks":[]})", true},
      {R"({"schema":1e0,"path":"/p","fileId":null,"docHash":"h","marks":[]})", false},
      {R"([1,"/p",null,"h",[]])", true},
      {R"([1,"/p",null,"h",[],[],"k",false,null,null])", true},
      {R"([1,"/p",null,"h",[],[],"k",false,null,null,1])", false},
      {R"([1,"/p",null,"h"])", false},
      {R"([])", false},
      {R"("texto")", false},
      // Marks and anchors.
      {doc_json(marca_json("m", R"(,"suggestion":null,"orphan":true)")), true},
      {doc_json(marca_json("m", R"(,"orphan":null)")), false},
      {doc_json(R"({"id":"m","created":"c","updated":"u","anchor":)" + ANCORA + "}"), false},  // no note
      {doc_json(R"(["m","c","u",)" + ANCORA + R"(,"n",null])"), true},
      {doc_json(R"(["m","c","u",)" + ANCORA + R"(,"n",null,false,1])"), false},
      {doc_json(R"({"id":"m","created":"c","updated":"u","anchor":[1,2,[],[],[]],"note":""})"), false},
      {doc_json(R"({"id":"m","created":"c","updated":"u","anchor":[4294967295,0,[],[],[],[]],"note":""})"), true},
      {doc_json(R"({"id":"m","created":"c","updated":"u","anchor":{"line":1,"endLine":1},"note":""})"), false},
      {doc_json(R"({"id":"m","created":"c","updated":"u","anchor":{"line":1,"endLine":1,"lineHashes":[null]},"note":""})"), false},
      {doc_json(R"({"id":"m","created":"c","updated":"u","anchor":{"line":1,"endLine":1,"lineHashes":[]},"note":"","note":""})"), false},
  };
  for (const Caso& c : casos) EXPECT_EQ(documento_do_texto(c.texto).has_value(), c.le) << c.texto;

  // The index reader takes schema 7, so judging the version is not its job. The count n reaches
  // 18446744073709551615, the top of 64 bits without sign, and -1 is refused. An array entry
  // cannot skip its fileId: with three elements, the 3 does not slide into the place of n.
  const std::vector<Caso> indices = {
      {R"({"schema":7,"arquivos":[]})", true},
      {R"({"schema":1,"arquivos":[{"chave":"k","path":"/p","fileId":null,"n":0}]})", true},
      {R"({"schema":1,"arquivos":[["k","/p",null,18446744073709551615]]})", true},
      {R"({"schema":1,"arquivos":[["k","/p",3]]})", false},
      {R"({"schema":1,"arquivos":[{"chave":"k","path":"/p","n":-1}]})", false},
      {R"({"schema":1})", false},
      {R"({"schema":1,"arquivos":[]} {})", false},
  };
  for (const Caso& c : indices) EXPECT_EQ(indice_do_texto(c.texto).has_value(), c.le) << c.texto;
}

TEST(MarcasLeitor, ReadsDefaultsAndNamesWhatIsWrong) {
  // Both array forms stop at their fifth element here, which leaves the optional tail to the
  // defaults. The anchor is keyed and omits exact, prefix and suffix.
  auto d = documento_do_texto(R"([1,"/p",null,"h",[["m","c","u",{"line":3,"endLine":4,"lineHashes":["a"]},"n"]]])");
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->fileId);
  EXPECT_TRUE(d->removidas.empty());
  // A missing key reads as an empty string, while a missing fileId stays an unset optional.
  EXPECT_EQ(d->chave, "");
  EXPECT_FALSE(d->aviso);
  ASSERT_EQ(d->marks.size(), 1u);
  EXPECT_FALSE(d->marks[0].suggestion);
  EXPECT_FALSE(d->marks[0].orphan);
  EXPECT_EQ(d->marks[0].anchor.line, 3u);
  EXPECT_TRUE(d->marks[0].anchor.exact.empty());

  struct Mensagem {
    std::string json;
    // A piece of the expected message, looked for anywhere in it.
    std::string contem;
  };
  // A short array is reported with the full element count of its type (10, 7, 6 or 2), not with
  // the smallest count that would pass. An array that is too long gets a different message.
  const std::vector<Mensagem> mensagens = {
      {R"({"schema":1,"docHash":"h","marks":[]})", "missing field `path`"},
      {R"({"docHash":"h","marks":[]})", "missing field `schema`"},
      {R"([1,"/p",null])", "struct MarksDoc with 10 elements"},
      {R"([1,"/p",null,"h",[],[],"k",false,null,null,null])", "fewer elements in array"},
      {doc_json(R"(["m","c","u"])"), "struct Mark with 7 elements"},
      {doc_json(R"({"id":"m","created":"c","updated":"u","anchor":[1],"note":""})"), "struct Anchor with 6 elements"},
      {doc_json("", R"(,"removidas":[["x"]])"), "struct Remocao with 2 elements"},
      {doc_json("", R"(,"schema":2)"), ""},
  };
  for (const Mensagem& m : mensagens) {
    try {
      (void)documento_de_json(Json::parse(m.json));
      // Reached when nothing was thrown, so a row that names a message fails here.
      EXPECT_TRUE(m.contem.empty()) << m.json;
    } catch (const FormatoInvalido& e) {
      EXPECT_NE(std::string(e.what()).find(m.contem), std::string::npos) << e.what();
    }
  }
}

TEST(MarcasEscritor, WritesTheCompactFormByteForByte) {
  MarksDoc d;
  d.path = "/casa/ação.txt";
  d.fileId = "vol:0000000000000801/idx:00000000000004d2";
  d.docHash = "abc";
  Marca m;
  m.id = "m1";
  m.created = "2024-01-01T00:00:00.000Z";
  m.updated = "2024-01-02T00:00:00.000Z";
  m.anchor = {2, 3, {"linha \"2\"", std::string(MIOLO) + "ff"}, {}, {"a\\b"}, {"h1", "h2"}};
  m.note = "ç\t\x01/\x7f";
  // Set but empty, which must be written as "" and not as null.
  m.suggestion = "";
  d.marks = {m};
  d.chave = "0123456789abcdef";
  // removidas, aviso, candidato and fileIdAtual hold their defaults and are left out, yet orphan
  // is written even when false. The \x7f sits in an ordinary literal because a raw one would keep
  // the backslash.
  EXPECT_EQ(texto_do_documento(d),
            R"({"schema":1,"path":"/casa/ação.txt","fileId":"vol:0000000000000801/idx:00000000000004d2",)"
            R"("docHash":"abc","marks":[{"id":"m1","created":"2024-01-01T00:00:00.000Z",)"
            R"("updated":"2024-01-02T00:00:00.000Z","anchor":{"line":2,"endLine":3,)"
            R"("exact":["linha \"2\"","\u0000sha256:ff"],"prefix":[],"suffix":["a\\b"],"lineHashes":["h1","h2"]},)"
            R"("note":"ç\t\u0001/)" "\x7f" R"(","suggestion":"","orphan":false}],"chave":"0123456789abcdef"})");

  // The reverse of the case above: the optional tail is filled and appears in its fixed order,
  // while an unset fileId is still written, as null.
  d.fileId.reset();
  d.marks.clear();
  d.removidas = {{"x", "t"}};
  d.aviso = true;
  d.candidato = Candidato{"/velho", 3};
  d.fileIdAtual = "vol:1/idx:2";
  EXPECT_EQ(texto_do_documento(d),
            R"({"schema":1,"path":"/casa/ação.txt","fileId":null,"docHash":"abc","marks":[],)"
            R"("removidas":[{"id":"x","em":"t"}],"chave":"0123456789abcdef","aviso":true,)"
            R"("candidato":{"path":"/velho","n":3},"fileIdAtual":"vol:1/idx:2"})");
  // What was written reads back as it was.
  EXPECT_EQ(documento_do_texto(texto_do_documento(d)), d);

  Indice i;
  EXPECT_EQ(texto_do_indice(i), R"({"schema":1,"arquivos":[]})");
  i.arquivos = {{"k", "/p", std::nullopt, 2}};
  EXPECT_EQ(texto_do_indice(i), R"({"schema":1,"arquivos":[{"chave":"k","path":"/p","fileId":null,"n":2}]})");
}

TEST(MarcasSaneamento, CutsLinesAndFoldsLongRanges) {
  const std::string quatro = "\xF0\x9F\x98\x80";  // one code point, 4 bytes
  std::string duzentos;
  for (int i = 0; i < 200; ++i) duzentos += quatro;
  EXPECT_EQ(cortar(duzentos), duzentos);
  EXPECT_EQ(cortar(duzentos + "x"), duzentos);
  // The limit of 200 counts code points, not bytes: 199 letters and one 4-byte character make 200
  // characters in 203 bytes, and just the final b goes.
  EXPECT_EQ(cortar(std::string(199, 'a') + quatro + "b"), std::string(199, 'a') + quatro);

  Marca m;
  // Nine lines: 201 times the digit 1, then 222 up to 999. The first is one character too long,
  // and nine is the smallest count that folds.
  for (int i = 1; i <= 9; ++i) m.anchor.exact.push_back(std::string(i == 1 ? 201 : 3, char('0' + i)));
  // The marked entry keeps its 8 + 300 = 308 bytes because entries starting with MIOLO are not
  // cut; the plain one drops to 200.
  m.anchor.prefix = {std::string(MIOLO) + std::string(300, 'p'), std::string(300, 'q')};
  m.anchor.lineHashes = std::vector<std::string>(9, "h");
  sanear(m);
  ASSERT_EQ(m.anchor.exact.size(), 3u);
  EXPECT_EQ(m.anchor.exact[0], std::string(200, '1'));
  // The seven inner lines become one entry: the marker and the hash of the lines joined by
  // newlines, with none at the end.
  EXPECT_EQ(m.anchor.exact[1], std::string(MIOLO) + alcance::sha256_hex("222\n333\n444\n555\n666\n777\n888"));
  EXPECT_EQ(m.anchor.exact[2], "999");
  EXPECT_EQ(m.anchor.prefix[0].size(), 308u);
  EXPECT_EQ(m.anchor.prefix[1].size(), 200u);
  // Folding touches the quoted text but not the hashes, which still number one per line.
  EXPECT_EQ(m.anchor.lineHashes.size(), 9u);

  Marca oito;
  // Eight lines are the most that stay unfolded; each is still cut from 250 to 200.
  oito.anchor.exact = std::vector<std::string>(8, std::string(250, 'x'));
  sanear(oito);
  EXPECT_EQ(oito.anchor.exact, std::vector<std::string>(8, std::string(200, 'x')));
}

TEST(MarcasLimites, CountMarksAndBytes) {
  MarksDoc d;
  d.marks.resize(MAXIMO_DE_MARCAS);
  // An empty result means the document is within its limits, so exactly 500 marks pass.
  EXPECT_FALSE(conferir_limites(d));
  d.marks.emplace_back();
  auto e = conferir_limites(d);
  ASSERT_TRUE(e);
  EXPECT_EQ(std::get<Teto>(*e).motivo, "501 marcas (máximo 500)");

  MarksDoc grande;
  grande.marks.emplace_back();
  const std::size_t base = texto_do_documento(grande).size();
  // Each n needs no escape and adds one byte, so filling up from the size with an empty note lands
  // exactly on 1048576. The limit is on the written text, not on the note.
  grande.marks[0].note = std::string(MAXIMO_DE_BYTES - base, 'n');
  EXPECT_EQ(texto_do_documento(grande).size(), MAXIMO_DE_BYTES);
  EXPECT_FALSE(conferir_limites(grande));
  grande.marks[0].note += 'n';
  e = conferir_limites(grande);
  ASSERT_TRUE(e);
  EXPECT_EQ(std::get<Teto>(*e).motivo, "1048577 bytes (máximo 1048576)");
}

// Times are plain strings, so one digit is enough to put them in order.
Marca mk(const std::string& id, const std::string& updated, const std::string& note = "") {
  Marca m;
  m.id = id;
  m.updated = updated;
  m.note = note;
  return m;
}

// Joins id and note, so one comparison checks which marks survive, in what order, and which
// version won. An empty note leaves "a=".
std::vector<std::string> ids(const MarksDoc& d) {
  std::vector<std::string> r;
  for (const Marca& m : d.marks) r.push_back(m.id + "=" + m.note);
  return r;
}

TEST(MarcasFusao, MergesByIdUpdateTimeAndTombstones) {
  struct Caso {
    const char* nome;
    // base is what is stored and chegando what a save brings; marcas and removidas below are the
    // expected result.
    std::vector<Marca> base, chegando;
    std::vector<Remocao> rem_base, rem_chegando;
    std::vector<std::string> marcas;
    std::vector<Remocao> removidas;
  };
  // A tombstone beats a mark of the same time: updated 2 against removed 2 is gone, while updated
  // 3 survives and drops the tombstone. Stored marks keep their places and new ones follow.
  // Repeated ids collapse among the incoming marks but not among the stored ones.
  const std::vector<Caso> casos = {
      {"later update wins", {mk("a", "2", "base")}, {mk("a", "1", "novo")}, {}, {}, {"a=base"}, {}},
      {"tie goes to the incoming", {mk("a", "1", "base")}, {mk("a", "1", "novo")}, {}, {}, {"a=novo"}, {}},
      {"a mark left out stays", {mk("a", "1"), mk("b", "1")}, {mk("c", "1")}, {}, {}, {"a=", "b=", "c="}, {}},
      {"tombstone removes", {mk("a", "1")}, {}, {}, {{"a", "2"}}, {}, {{"a", "2"}}},
      {"equal time removes", {mk("a", "2")}, {}, {}, {{"a", "2"}}, {}, {{"a", "2"}}},
      {"undo outlives its tombstone", {}, {mk("a", "3")}, {{"a", "2"}}, {}, {"a="}, {}},
      {"later tombstone kept", {}, {}, {{"a", "1"}}, {{"a", "5"}}, {}, {{"a", "5"}}},
      {"two incoming with one id", {}, {mk("a", "1", "x"), mk("a", "2", "y")}, {}, {}, {"a=y"}, {}},
      {"two base marks with one id stay", {mk("a", "1", "x"), mk("a", "1", "y")}, {}, {}, {}, {"a=x", "a=y"}, {}},
      {"newest tombstones first", {}, {}, {{"b", "1"}, {"a", "1"}}, {{"c", "3"}}, {}, {{"c", "3"}, {"a", "1"}, {"b", "1"}}},
  };
  for (const Caso& c : casos) {
    MarksDoc base, chegando;
    base.marks = c.base;
    base.removidas = c.rem_base;
    chegando.marks = c.chegando;
    chegando.removidas = c.rem_chegando;
    // The base has an empty hash, so this shows that the result takes the incoming one.
    chegando.docHash = "da-pagina";
    MarksDoc r = fundir(base, chegando);
    EXPECT_EQ(ids(r), c.marcas) << c.nome;
    EXPECT_EQ(r.removidas, c.removidas) << c.nome;
    EXPECT_EQ(r.docHash, "da-pagina") << c.nome;
  }

  // At most 500 tombstones: the oldest go, and at the cut the smaller ids stay.
  MarksDoc base, chegando;
  // Ids n1000 to n1498 at time 9, plus two older ones, make 501. Newest first and then by id, a
  // takes place 500 and b falls off.
  for (int i = 0; i < 499; ++i) base.removidas.push_back({"n" + std::to_string(1000 + i), "9"});
  chegando.removidas = {{"b", "1"}, {"a", "1"}};
  MarksDoc r = fundir(base, chegando);
  ASSERT_EQ(r.removidas.size(), 500u);
  EXPECT_EQ(r.removidas.back(), (Remocao{"a", "1"}));
}

}  // namespace
