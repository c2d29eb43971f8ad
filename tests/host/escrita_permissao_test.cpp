// The edit permission through the dispatcher, on real folders: what one
// answer unlocks, and the home folder that no answer ever unlocks.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "chamador.hpp"
#include "escrita/permissao.hpp"
#include "platform/idioma.hpp"
#include "prefs/prefs.hpp"

namespace {

using framework::Json;
namespace fs = std::filesystem;

// Fixture in which the user says yes to every question and the whole test folder is open, so a
// refusal in these tests comes from the permission rules and not from the answer or the reach of
// the opened folders.
class Permissao : public chamador::Comandos {
 protected:
  void SetUp() override {
    Comandos::SetUp();
    temporario::escrever(casa + "/Documents/tese.txt", "capítulo 1\n");
    temporario::escrever(raiz + "/sub/a.txt", "a\n");
    // The whole test folder is open, the home folder inside it.
    permitir({pasta.caminho()});
    ligar_edicao();
    app.registrar(estado);
    app.abrir("main");
    app.resposta_da_pergunta = true;
  }

  chamador::Resposta comecar(const std::string& caminho, const Json& proposta) {
    return chamar("kl_edit_begin", Json{{"path", caminho}, {"raiz", proposta}});
  }
  bool pode_gravar(const std::string& caminho) {
    // conferir_permissao answers with an error when it refuses, so an empty optional means the
    // write may go ahead.
    return !escrita::conferir_permissao(app, estado.get(), caminho).has_value();
  }
  std::set<std::string> desbloqueados() {
    std::lock_guard lk(estado->desbloqueados.trava);
    return estado->desbloqueados.dados;
  }

  std::string casa = pasta / "casa";
  std::string raiz = pasta / "raiz";
  temporario::Variavel home{"HOME", casa};
  std::shared_ptr<escrita::EstadoEscrita> estado = std::make_shared<escrita::EstadoEscrita>();
  temporario::ErroPadrao log;
};

TEST_F(Permissao, AFolderIsNeverUnlockedThroughTheQuestionForAFile) {
  const Json e_pasta{{"tipo", "io"},
                     {"msg", platform::idioma_eh_portugues() ? escrita::E_UMA_PASTA : escrita::E_UMA_PASTA_EN}};
  // Each folder is tried with and without a proposed root, and once spelled with `..` and a
  // trailing slash, which must not get it past the check.
  const std::pair<std::string, Json> casos[] = {
      {raiz + "/sub", nullptr},
      {raiz + "/sub", raiz},
      {casa, nullptr},
      {casa, pasta.caminho()},
      {raiz + "/sub/../sub/", nullptr},
  };
  for (const auto& [caminho, proposta] : casos) {
    EXPECT_EQ(comecar(caminho, proposta).valor, e_pasta) << caminho << " " << proposta;
  }
  EXPECT_TRUE(app.perguntas.empty()) << "refused before the user is asked";
  EXPECT_TRUE(desbloqueados().empty());
  EXPECT_FALSE(pode_gravar(raiz + "/sub/a.txt"));
  EXPECT_FALSE(pode_gravar(casa + "/Documents/tese.txt"));

  // The same folder, the repository of a file whose question names it, is.
  fs::create_directories(raiz + "/.git");
  // With .git in place, `raiz` is the repository of sub/a.txt, so the one answer records the
  // folder and covers outro.txt, which was not asked about.
  ASSERT_TRUE(comecar(raiz + "/sub/a.txt", raiz).ok);
  EXPECT_EQ(desbloqueados(), std::set<std::string>{raiz});
  EXPECT_TRUE(pode_gravar(raiz + "/sub/outro.txt"));
}

TEST_F(Permissao, TheHomeFolderAndWhatHoldsItAreNeverUnlocked) {
  const std::string tese = casa + "/Documents/tese.txt";
  // An allowed folder that holds the home folder, and the home folder as the
  // file's repository: each gives way to the file alone.
  fs::create_directories(casa + "/.git");
  for (const Json& proposta : {Json(pasta.caminho()), Json(nullptr), Json(casa)}) {
    {
      // The inner block releases the lock before the command below runs, since that command
      // records its answer in the same set. Clearing it makes each proposal's result its own.
      std::lock_guard lk(estado->desbloqueados.trava);
      estado->desbloqueados.dados.clear();
    }
    app.perguntas.clear();
    ASSERT_TRUE(comecar(tese, proposta).ok) << proposta;
    ASSERT_EQ(app.perguntas.size(), 1u);
    // The closing quote right after the file name shows that the question named the file, not a
    // folder.
    EXPECT_NE(app.perguntas[0].texto.find("tese.txt”"), std::string::npos) << app.perguntas[0].texto;
    EXPECT_EQ(desbloqueados(), std::set<std::string>{tese}) << proposta;
    EXPECT_FALSE(pode_gravar(casa + "/Documents/outra.txt"));
  }

  // Nothing records them, and an entry that names them unlocks nothing.
  for (const std::string& c : {casa, casa + "/", pasta.caminho(), std::string("/")})
    EXPECT_FALSE(escrita::desbloquear(*estado, c, *raizes)) << c;
  EXPECT_TRUE(escrita::desbloquear(*estado, casa + "/Documents", *raizes));
  EXPECT_TRUE(pode_gravar(casa + "/Documents/outra.txt"));
  {
    std::lock_guard lk(estado->desbloqueados.trava);
    // Written straight into the set, past the check in desbloquear: conferir_permissao must itself
    // ignore entries that cover the home folder, even for a file that was unlocked before.
    estado->desbloqueados.dados = {casa, pasta.caminho()};
  }
  EXPECT_FALSE(pode_gravar(tese));
  EXPECT_FALSE(pode_gravar(casa + "/notas.txt"));
}

TEST_F(Permissao, TheAccountsHomeStaysGuardedWhateverHomeSays) {
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  // Copied at once, because getpwuid returns storage that a later call may overwrite.
  const std::string conta = pw->pw_dir;
  const std::string acima = fs::path(conta).parent_path().string();
  // HOME set elsewhere, unset, relative and empty: in each case the account's own folder and its
  // parent must stay locked, so the guard cannot rest on the variable alone.
  for (const std::optional<std::string>& valor : {std::optional<std::string>(casa), std::optional<std::string>(),
                                                  std::optional<std::string>("relativo"), std::optional<std::string>("")}) {
    temporario::Variavel h("HOME", valor);
    EXPECT_FALSE(escrita::desbloquear(*estado, conta, *raizes)) << valor.value_or("(unset)");
    EXPECT_FALSE(escrita::desbloquear(*estado, acima, *raizes)) << valor.value_or("(unset)");
  }
  EXPECT_TRUE(desbloqueados().empty());
}

}  // namespace
