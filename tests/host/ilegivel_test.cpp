#include "alcance/ilegivel.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "alcance/leitura.hpp"
#include "chamador.hpp"
#include "escrita/estado.hpp"
#include "escrita/trava.hpp"

namespace {

namespace fs = std::filesystem;
using chamador::erro_leitura;
using framework::Json;

const std::string FFFD = "\xEF\xBF\xBD";

std::string recusa_pt(const std::string& nome) {
  return "O nome “" + nome + "” não é UTF-8 válido: o Kelvaro não consegue abri-lo.";
}

// Names that differ only in bytes that are not UTF-8, beside names whose text
// is what theirs would be.
class NomeIlegivel : public chamador::ComRaiz {
 protected:
  void SetUp() override {
    ComRaiz::SetUp();
    arquivo("bad\xff.txt", "ff");
    arquivo("bad\xfe.txt", "fe");
    fs::create_directories(raiz + "/pasta\xe9");
    arquivo("pasta\xe9/dentro.md", "d");
  }
  Json listar(const std::string& caminho) {
    auto r = chamar("kl_read_dir", Json{{"path", caminho}});
    EXPECT_TRUE(r.ok) << r.valor;
    return r.valor;
  }
  Json entrada(const Json& lista, const std::string& caminho) {
    for (const Json& e : lista)
      if (e["path"] == caminho) return e;
    return nullptr;
  }
  temporario::Variavel idioma{"LANGUAGE", std::string("pt_BR")};
};

TEST_F(NomeIlegivel, EachNameIsAnEntryOfItsOwnThatSaysSo) {
  // A real name that is exactly the entry form of another must keep its own.
  arquivo("bad" + FFFD + "\\xff.txt", "literal");
  arquivo("bad" + FFFD + ".txt", "literal");
  const Json lista = listar(raiz);
  ASSERT_EQ(lista.size(), 5u) << lista;
  std::set<std::string> caminhos;
  for (const Json& e : lista) caminhos.insert(e["path"]);
  EXPECT_EQ(caminhos.size(), 5u) << lista;

  EXPECT_EQ(lista[0].dump(), Json({{"name", "pasta" + FFFD},
                                   {"path", raiz + "/pasta" + FFFD + "\\xe9"},
                                   {"is_dir", true},
                                   {"nome_ilegivel", true}})
                                 .dump());
  EXPECT_EQ(entrada(lista, raiz + "/bad" + FFFD + "\\xfe.txt"),
            Json({{"name", "bad" + FFFD + ".txt"},
                  {"path", raiz + "/bad" + FFFD + "\\xfe.txt"},
                  {"is_dir", false},
                  {"nome_ilegivel", true}}));
  // The valid names keep their plain entries.
  EXPECT_EQ(entrada(lista, raiz + "/bad" + FFFD + "\\xff.txt"),
            Json({{"name", "bad" + FFFD + "\\xff.txt"}, {"path", raiz + "/bad" + FFFD + "\\xff.txt"}, {"is_dir", false}}));
  EXPECT_EQ(entrada(lista, raiz + "/bad" + FFFD + ".txt"),
            Json({{"name", "bad" + FFFD + ".txt"}, {"path", raiz + "/bad" + FFFD + ".txt"}, {"is_dir", false}}));
  EXPECT_EQ(entrada(lista, raiz + "/bad" + FFFD + "\\xff.txt" + FFFD)["nome_ilegivel"], true);
  // The same paths on every listing.
  EXPECT_EQ(listar(raiz), lista);
}

TEST_F(NomeIlegivel, OpeningSuchANameIsRefusedClearly) {
  const std::string bad = "bad" + FFFD + ".txt";
  const std::pair<std::string, Json> leituras[] = {
      // What the command line, a drop or an old session gives.
      {raiz + "/" + bad, erro_leitura("nome_ilegivel", recusa_pt(bad))},
      // What the tree lists.
      {raiz + "/bad" + FFFD + "\\xfe.txt", erro_leitura("nome_ilegivel", recusa_pt(bad))},
      // A file inside a folder whose name is not UTF-8: the folder is named.
      {raiz + "/pasta" + FFFD + "/dentro.md", erro_leitura("nome_ilegivel", recusa_pt("pasta" + FFFD))},
      // A name that holds U+FFFD as a real character and is gone is just gone.
      {raiz + "/nunca" + FFFD + ".md",
       erro_leitura("io", "nunca" + FFFD + ".md não está mais lá: foi movido, renomeado ou apagado.")},
  };
  for (const auto& [caminho, erro] : leituras) {
    SCOPED_TRACE(caminho);
    auto r = ler(caminho);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, erro);
  }
  auto pasta = chamar("kl_read_dir", Json{{"path", raiz + "/pasta" + FFFD}});
  EXPECT_EQ(pasta.valor, erro_leitura("nome_ilegivel", recusa_pt("pasta" + FFFD)));
  auto estado = chamar("kl_stat", Json{{"path", raiz + "/" + bad}});
  EXPECT_FALSE(estado.ok);
  EXPECT_EQ(estado.valor, recusa_pt(bad));
}

TEST_F(NomeIlegivel, TheRefusalFollowsTheInterfaceLanguage) {
  temporario::Variavel ingles{"LANGUAGE", std::string("en_US")};
  EXPECT_EQ(ler(raiz + "/bad" + FFFD + ".txt").valor,
            erro_leitura("nome_ilegivel", "The name “bad" + FFFD + ".txt” is not valid UTF-8: Kelvaro cannot open it."));
}

// The check the writing commands make after the fence.
TEST_F(NomeIlegivel, RefusalForACommandThatTakesAPath) {
  const std::string bad = "bad" + FFFD + ".txt";
  EXPECT_EQ(alcance::recusa_de_nome_ilegivel(raiz + "/" + bad), recusa_pt(bad));
  EXPECT_EQ(alcance::recusa_de_nome_ilegivel(raiz + "/" + bad, ENOENT), recusa_pt(bad));
  EXPECT_EQ(alcance::recusa_de_nome_ilegivel(raiz + "/" + bad, EACCES), std::nullopt);
  // Nothing replaced, nothing missing, or missing for another reason.
  EXPECT_EQ(alcance::recusa_de_nome_ilegivel(raiz + "/apagado.txt"), std::nullopt);
  arquivo(bad, "real");
  EXPECT_EQ(alcance::recusa_de_nome_ilegivel(raiz + "/" + bad), std::nullopt);
  EXPECT_EQ(alcance::recusa_de_nome_ilegivel(raiz + "/outro" + FFFD + ".txt"), std::nullopt);
  EXPECT_EQ(alcance::recusa_de_nome_ilegivel(raiz + "/bad" + FFFD + ".txt/mais"), std::nullopt);
}

TEST(NomeIlegivelForma, EntryFormOfAName) {
  const std::pair<std::string, std::string> casos[] = {
      {"a.txt", "a.txt"},
      {"a\xff.txt", "a" + FFFD + "\\xff.txt"},
      // One U+FFFD for each sequence the decoder replaces as one.
      {"\xe2\x82.md", FFFD + "\\xe2\\x82.md"},
      {"\xc3\xa9\xc3", "\xc3\xa9" + FFFD + "\\xc3"},
  };
  for (const auto& [nome, forma] : casos) {
    EXPECT_EQ(alcance::nome_da_entrada_ilegivel(nome), forma) << forma;
    EXPECT_EQ(alcance::nome_ilegivel(nome), nome != forma) << forma;
  }
}

}  // namespace

namespace {

// Edit mode takes the same answer: a page holding only the text of such a
// name is told so, and a recreation never makes a second file of that text.
TEST_F(NomeIlegivel, EditingWritingAndTheDiffSayTheNameCannotBeUsed) {
  ligar_edicao();
  auto estado = std::make_shared<escrita::EstadoEscrita>();
  app.registrar(estado);
  app.abrir("main");
  {
    std::lock_guard lk(estado->desbloqueados.trava);
    estado->desbloqueados.dados.insert(raiz);
  }
  const std::string texto = raiz + "/bad" + FFFD + ".txt";
  {
    std::lock_guard lk(estado->edicoes.trava);
    estado->edicoes.dados[escrita::chave_de_caminho(texto)] = "main";
  }
  const Json io{{"tipo", "io"}, {"msg", recusa_pt("bad" + FFFD + ".txt")}};
  const Json base{{"modified", 0}, {"size", 0}, {"hash", ""}};
  const Json formato{{"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}};
  EXPECT_EQ(chamar("kl_edit_begin", Json{{"path", texto}, {"raiz", nullptr}}).valor, io);
  EXPECT_EQ(chamar("kl_diff", Json{{"path", texto}, {"texto", "x"}}).valor, io);
  EXPECT_EQ(chamar("kl_write_file", Json{{"path", texto}, {"texto", "x"}, {"base", base}, {"opcoes", Json::object()}}).valor, io);
  EXPECT_EQ(chamar("kl_write_file",
                   Json{{"path", texto}, {"texto", "x"}, {"base", base}, {"opcoes", Json{{"recriar", formato}}}})
                .valor,
            io);
  EXPECT_FALSE(fs::exists(texto));
}

}  // namespace
