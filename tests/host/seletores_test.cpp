/*
 * Runs the file and folder choosers through their commands, with the app's dialog replaced by a
 * canned answer and a record of what was asked of it. What the user picks is both returned to the
 * page and added to the allowed files or folders, so it can be read straight away. The starting
 * folder travels the other way, from the page to the dialog, and is dropped unless it passes the
 * fence.
 */
#include "alcance/seletores.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "alcance/raizes.hpp"
#include "chamador.hpp"

namespace {

namespace fs = std::filesystem;
using framework::Json;
using V = std::vector<std::string>;

using Seletores = chamador::Comandos;

TEST_F(Seletores, ChosenFilesAreAnsweredInOrderAndAllowed) {
  const std::string x = pasta / "x.md", y = pasta / "y.bin", z = pasta / "z.txt";
  for (const auto& c : {x, y, z}) temporario::escrever(c, "");
  app.resposta_da_escolha = V{x, y, z};
  // The blocked list does not filter the answer here: y.bin is still returned and allowed,
  // although bin is on the list.
  auto r = chamar("kl_pick_files", Json{{"blocked", {"bin", "exe"}}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, (Json{x, y, z}));
  // The allowed list has the newest first, so picking x, y, z gives z, y, x.
  EXPECT_EQ(arquivos_permitidos(), (V{z, y, x}));
  ASSERT_EQ(app.escolhas.size(), 1u);
  EXPECT_TRUE(app.escolhas[0].varios);
  EXPECT_FALSE(app.escolhas[0].pasta);
  EXPECT_EQ(app.escolhas[0].titulo, "");
  EXPECT_EQ(app.escolhas[0].pasta_inicial, std::nullopt);
  EXPECT_EQ(app.escolhas[0].janela, "main");
  // Readable at once.
  EXPECT_TRUE(chamar("kl_read_file", Json{{"path", z}}).ok);
}

TEST_F(Seletores, CancellingAnswersNothing) {
  app.resposta_da_escolha = std::nullopt;
  // A cancelled choice is a success in both commands, but with different values: an empty list for
  // files, null for a folder.
  EXPECT_EQ(chamar("kl_pick_files", Json{{"blocked", Json::array()}}).valor, Json::array());
  auto r = chamar("kl_pick_folder", Json::object());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.valor, nullptr);
  EXPECT_TRUE(arquivos_permitidos().empty());
  EXPECT_TRUE(pastas_permitidas().empty());
  // Leaving out blocked is an argument error, not the same as sending an empty list.
  EXPECT_EQ(chamar("kl_pick_files", Json::object()).valor,
            "invalid args `blocked` for command `kl_pick_files`: command kl_pick_files missing required key blocked");
}

TEST_F(Seletores, ChosenFolderAsTheDialogGaveIt) {
  fs::create_directories(pasta / "real");
  fs::create_directory_symlink(pasta / "real", pasta / "atalho");
  app.resposta_da_escolha = V{pasta / "atalho"};
  auto r = chamar("kl_pick_folder", Json{{"inicial", nullptr}}, "w2");
  // The page gets the link's own path back, while the allowed list holds the folder it leads to.
  EXPECT_EQ(r.valor, pasta / "atalho");
  EXPECT_EQ(pastas_permitidas(), (V{pasta / "real"}));
  EXPECT_TRUE(app.escolhas.back().pasta);
  EXPECT_EQ(app.escolhas.back().pasta_inicial, std::nullopt);
  // Over the window that asked, which may not be the focused one.
  EXPECT_EQ(app.escolhas.back().janela, "w2");
}

TEST_F(Seletores, StartingFolderOnlyInsideTheFenceAndOffShares) {
  const std::string aberta = pasta / "aberta", fora = pasta / "fora";
  fs::create_directories(aberta + "/sub");
  fs::create_directories(fora);
  fs::create_directory_symlink(aberta + "/sub", aberta + "/via");
  temporario::escrever(aberta + "/nota.txt", "");
  permitir({aberta});
  // Cancelling each dialog keeps aberta the only allowed folder, so no row of the table can widen
  // the fence for the next.
  app.resposta_da_escolha = std::nullopt;
  // A refused start does not fail the command: the dialog still opens, just without an initial
  // folder. The row with /../ begins inside aberta but ends in fora, so it is judged by where it
  // leads.
  const std::pair<Json, std::optional<std::string>> casos[] = {
      {aberta + "/sub", aberta + "/sub"},
      {aberta + "/via", aberta + "/sub"},  // the folder the fence judged
      {aberta + "/../fora", std::nullopt},
      // Inside the fence but no folder to start in.
      {aberta + "/falta", std::nullopt},
      {aberta + "/nota.txt", std::nullopt},
      {fora, std::nullopt},
      {"//servidor/compartilhado", std::nullopt},
      {"\\\\servidor\\compartilhado", std::nullopt},
      {"/proc/self", std::nullopt},
  };
  for (const auto& [inicial, esperado] : casos) {
    SCOPED_TRACE(inicial.dump());
    chamar("kl_pick_folder", Json{{"inicial", inicial}});
    EXPECT_EQ(app.escolhas.back().pasta_inicial, esperado);
  }
  // Null is accepted as no starting folder, but a value of the wrong type is an error.
  EXPECT_FALSE(chamar("kl_pick_folder", Json{{"inicial", 3}}).ok);
}

}  // namespace
