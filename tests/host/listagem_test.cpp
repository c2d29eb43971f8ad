/*
 * Checks the command that lists a folder: the order of the entries, the fields each one carries,
 * and the refusals. The fixture makes and allows one root folder, and the tests fill it, list it
 * through the command and compare the Json that comes back. Folders come first, then names are
 * compared by the code points of their lower-cased form, with no language rules.
 */
#include "alcance/listagem.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "chamador.hpp"

namespace {

namespace fs = std::filesystem;
using chamador::erro_leitura;
using framework::Json;

struct LerPasta : chamador::Comandos {
  std::string raiz;
  void SetUp() override {
    Comandos::SetUp();
    raiz = pasta / "raiz";
    fs::create_directories(raiz);
    permitir({raiz});
  }
  // A trailing slash asks for a folder, and other names become empty files. A name such as
  // sub/x.md relies on the write to make the parent folder.
  void criar(std::initializer_list<const char*> nomes) {
    for (std::string_view n : nomes) {
      if (n.ends_with('/')) {
        fs::create_directories(raiz + "/" + std::string(n));
      } else {
        temporario::escrever(raiz + "/" + std::string(n), "");
      }
    }
  }
  // Keeps the order of the reply, since that order is what most callers here compare.
  std::vector<std::string> nomes(const Json& lista) {
    std::vector<std::string> r;
    for (const auto& e : lista) r.push_back(e["name"]);
    return r;
  }
  chamador::Resposta listar(const std::string& caminho) { return chamar("kl_read_dir", Json{{"path", caminho}}); }
};

using V = std::vector<std::string>;

TEST_F(LerPasta, FoldersFirstThenCodePointOrderOfLowerCasedNames) {
  // An empty folder gives an empty array, not null or an error.
  EXPECT_EQ(listar(raiz).valor, Json::array());
  criar({"b.txt", "a.txt", "Zeta/", "A/"});
  auto r = listar(raiz);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(nomes(r.valor), (V{"A", "Zeta", "a.txt", "b.txt"}));
  // The serialised text is compared instead of the values, so the order of the keys counts too.
  EXPECT_EQ(r.valor[0].dump(), Json({{"name", "A"}, {"path", raiz + "/A"}, {"is_dir", true}}).dump());
  EXPECT_EQ(r.valor[2].dump(), Json({{"name", "a.txt"}, {"path", raiz + "/a.txt"}, {"is_dir", false}}).dump());
}

TEST_F(LerPasta, NoCollationNoNaturalNumbers) {
  // By code point, _ (5F) comes before a (61), and é (E9) comes after z (7A). file10 comes before
  // file2 because 1 is less than 2 at the first differing character. Éclair precedes élan since
  // both start with é once lower-cased, and then c is less than l.
  criar({"file2.md", "file10.md", "alpha", "_notes", "élan", "zebra", "Éclair", "ΣΟΦΟΣ", "σοφοσ"});
  auto r = listar(raiz);
  // "σοφος" (final sigma, U+03C2) sorts before "σοφοσ" (U+03C3).
  EXPECT_EQ(nomes(r.valor),
            (V{"_notes", "alpha", "file10.md", "file2.md", "zebra", "Éclair", "élan", "ΣΟΦΟΣ", "σοφοσ"}));
}

TEST_F(LerPasta, NamesEqualButForCaseKeepTheSystemOrder) {
  // All three names lower-case to readme.md and so compare equal. The sort must leave such ties in
  // the order in which the system returned them.
  criar({"README.md", "readme.md", "Readme.md"});
  V sistema;
  DIR* d = ::opendir(raiz.c_str());
  // Reads the raw order as the reference. Skipping names that start with a dot drops the . and ..
  // entries, and none of the three files is hidden.
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') sistema.push_back(e->d_name);
  ::closedir(d);
  EXPECT_EQ(nomes(listar(raiz).valor), sistema);
}

TEST_F(LerPasta, LinksAreNeverFoldersAndHiddenFilesAreListed) {
  criar({"sub/", ".oculto", "alvo.txt"});
  // A link is reported by what it is, not by what it points at, so the link to a folder has is_dir
  // false. The broken link must still be listed.
  fs::create_directory_symlink("sub", raiz + "/atalho");
  fs::create_symlink("alvo.txt", raiz + "/link.txt");
  fs::create_symlink("/nada/aqui", raiz + "/quebrado");
  auto r = listar(raiz);
  ASSERT_TRUE(r.ok);
  // Collected into a map so that this test does not depend on the order of the list.
  std::map<std::string, bool> pastas;
  for (const auto& e : r.valor) pastas[e["name"]] = e["is_dir"];
  EXPECT_EQ(pastas, (std::map<std::string, bool>{{".oculto", false},
                                                 {"alvo.txt", false},
                                                 {"atalho", false},
                                                 {"link.txt", false},
                                                 {"quebrado", false},
                                                 {"sub", true}}));
}

TEST_F(LerPasta, EntryPathsAreBuiltOnThePathAsSent) {
  criar({"sub/x.md"});
  fs::create_directory_symlink("sub", raiz + "/via");
  // A trailing slash is not doubled when the name is joined on. The next case keeps both the dot
  // and the link name, so a caller gets back paths under the spelling it sent.
  EXPECT_EQ(listar(raiz + "/sub/").valor[0]["path"], raiz + "/sub/x.md");
  EXPECT_EQ(listar(raiz + "/./via").valor[0]["path"], raiz + "/./via/x.md");
}

TEST_F(LerPasta, NamesThatAreNotUtf8) {
  // The literal is split after FF because b is also a hex digit and would otherwise be read as
  // part of the escape.
  temporario::escrever(raiz +
                           "/a\xFF"
                           "b.txt",
                       "");
  auto r = listar(raiz);
  ASSERT_EQ(r.valor.size(), 1u);
  EXPECT_EQ(r.valor[0]["name"],
            "a\xEF\xBF\xBD"
            "b.txt");
  // The path keeps the bytes the text lost, so it names this entry alone.
  EXPECT_EQ(r.valor[0]["path"], raiz +
                                    "/a\xEF\xBF\xBD\\xff"
                                    "b.txt");
  EXPECT_EQ(r.valor[0]["nome_ilegivel"], true);
}

TEST_F(LerPasta, Refusals) {
  criar({"arquivo.txt", "apagada/"});
  // Made and then removed, so the path lies under the allowed root but nothing is there. That
  // separates the missing folder from the one that was never allowed.
  fs::remove(raiz + "/apagada");
  fs::create_directories(pasta / "vizinha");
  const std::pair<std::string, Json> casos[] = {
      {pasta / "vizinha",
       erro_leitura("cerca", "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.")},
      {raiz + "/apagada", erro_leitura("io", "apagada não está mais lá: foi movido, renomeado ou apagado.")},
      {raiz + "/arquivo.txt", erro_leitura("io", "Não deu para ler arquivo.txt.")},
  };
  for (const auto& [caminho, erro] : casos) {
    auto r = listar(caminho);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, erro) << caminho;
  }
}

}  // namespace
