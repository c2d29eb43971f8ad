/*
 * Drives kl_reveal_path through the command caller, with a fake desktop that records the revealed
 * paths instead of opening a file manager. A path is resolved and judged against the allowed roots
 * before the desktop sees it; the backups folder has a rule of its own. Failures come back either
 * as the command's answer or, when they happen later, as an event to the window that asked.
 */
#include "links/revelar.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "chamador.hpp"
#include "entregador_falso.hpp"

namespace {

namespace fs = std::filesystem;
using framework::Json;
using V = std::vector<std::string>;

// Compared whole with the command's answer, so any change of wording in the program must be made
// here too.
constexpr const char* FORA = "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.";

struct Revelar : chamador::Comandos {
  // Built after the base class, so the app it is given already exists.
  falsos::EntregadorFalso desktop{app};
  chamador::Resposta revelar(const std::string& caminho) { return chamar("kl_reveal_path", Json{{"path", caminho}}); }
};

TEST_F(Revelar, OpenedFilesAndFoldersByTheirRealPath) {
  const std::string aberta = pasta / "aberta";
  temporario::escrever(aberta + "/a.txt", "x");
  fs::create_symlink("a.txt", aberta + "/atalho.txt");
  permitir({aberta});
  EXPECT_EQ(revelar(aberta + "/a.txt").valor, nullptr);
  EXPECT_EQ(revelar(aberta + "/atalho.txt").valor, nullptr);
  EXPECT_EQ(revelar(aberta).valor, nullptr);
  EXPECT_EQ(revelar(aberta + "/./").valor, nullptr);
  // The link is recorded as its target, which is why a.txt appears twice, and the /./ tail is gone
  // from the last path.
  EXPECT_EQ(desktop.revelados, (V{aberta + "/a.txt", aberta + "/a.txt", aberta, aberta}));
}

TEST_F(Revelar, Refusals) {
  const std::string aberta = pasta / "aberta";
  temporario::escrever(aberta + "/apagado.md", "x");
  permitir({aberta});
  // Removed only after its folder was allowed, so the refusal comes from the missing file and not
  // from the fence.
  fs::remove(aberta + "/apagado.md");
  temporario::escrever(pasta / "fora.txt", "x");
  // Each refusal has its own text; the /proc path is answered with the same one as a network
  // share.
  const std::pair<std::string, std::string> casos[] = {
      {aberta + "/apagado.md", "apagado.md não está mais lá: foi movido, renomeado ou apagado."},
      {pasta / "fora.txt", FORA},
      {"//servidor/share/x", "Caminho de rede que você não abriu: o Kelvaro não o segue."},
      {"/proc/self/exe", "Caminho de rede que você não abriu: o Kelvaro não o segue."},
  };
  for (const auto& [caminho, texto] : casos) {
    auto r = revelar(caminho);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, texto) << caminho;
  }
  EXPECT_TRUE(desktop.revelados.empty());
}

TEST_F(Revelar, TheBackupsFolderIsTheOneExceptionToTheFence) {
  const std::string backup = dados.pasta() + "/backup";
  // Nothing is allowed in this test and the folder does not exist yet: the command itself has to
  // create it before revealing it.
  ASSERT_FALSE(fs::exists(backup));
  EXPECT_EQ(revelar(backup).valor, nullptr);
  EXPECT_TRUE(fs::is_directory(backup));
  EXPECT_EQ(revelar(backup + "/").valor, nullptr);
  EXPECT_EQ(desktop.revelados, (V{backup, backup}));

  // Not what lies inside it, nor a relative spelling of it.
  temporario::escrever(backup + "/a.txt.bak", "x");
  EXPECT_EQ(revelar(backup + "/a.txt.bak").valor, FORA);
  // From here the relative name backup leads to the real folder, so the refusal below is about the
  // spelling and not about a missing path.
  fs::current_path(dados.pasta());
  EXPECT_EQ(revelar("backup").valor, FORA);
  // The working folder belongs to the whole process; leaving it inside the temporary data folder
  // would reach into later tests.
  fs::current_path("/");
  EXPECT_EQ(desktop.revelados.size(), 2u);
}

TEST_F(Revelar, TheBackupsFolderThatCannotBeMadeFallsToTheFence) {
  const std::string backup = dados.pasta() + "/backup";
  fs::create_directories(dados.pasta());
  // A plain file under the folder's name makes creating the folder fail with error 20, whatever
  // rights the test runs with.
  temporario::escrever(backup, "um arquivo no lugar da pasta");
  temporario::ErroPadrao erro;
  EXPECT_EQ(revelar(backup).valor, FORA);
  // The order matters: first the failed creation, then the ordinary fence refusing the same path.
  EXPECT_EQ(erro.texto(), "[escrita] pasta de cópias de segurança indisponível: Not a directory (os error 20)\n" +
                              std::string("[alcance] fora das raízes autorizadas: ") + backup + "\n");
}

TEST_F(Revelar, TheFileManagersFailureIsTheAnswer) {
  permitir({pasta.caminho()});
  desktop.falha = "org.freedesktop.DBus.Error.ServiceUnknown";
  EXPECT_EQ(revelar(pasta.caminho()).valor, "org.freedesktop.DBus.Error.ServiceUnknown");
}

// The command has answered by the time the fallback fails: only the window
// that asked hears of it, with a text the page can show.
TEST_F(Revelar, AFallbackThatFailsLaterIsToldToTheAskingWindow) {
  permitir({pasta.caminho()});
  ASSERT_EQ(chamar("kl_reveal_path", Json{{"path", pasta.caminho()}}, "w2").valor, nullptr);
  // The fake keeps the callback instead of running it, which lets the test report the failure
  // after the command has already answered.
  ASSERT_TRUE(desktop.depois);
  EXPECT_TRUE(app.eventos.empty());
  desktop.depois("Nenhum aplicativo do sistema abre este tipo de arquivo (inode/directory).");
  ASSERT_EQ(app.eventos.size(), 1u);
  EXPECT_EQ(app.eventos[0].alvo, "w2");
  EXPECT_EQ(app.eventos[0].nome, "kl://reveal-failed");
  const std::string msg = app.eventos[0].payload.at("msg").get<std::string>();
  // Only the type in parentheses is checked, so the rest of the message may be reworded.
  EXPECT_NE(msg.find("(inode/directory)."), std::string::npos) << msg;
}

}  // namespace
