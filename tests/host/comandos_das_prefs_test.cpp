/*
 * Drives the preference commands by name, as a page would, and checks their answers against the
 * places a setting lives: the shared state in memory, prefs.json and, for start at login, the
 * autostart entry. The fixture registers the same state objects that the tests inspect, so a
 * command's effect can be read without asking another command. A table of switches lets success,
 * failed writes and bad arguments be tried on each simple boolean command.
 */
#include "comandos_das_prefs/sistema.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "chamador.hpp"
#include "idioma_forcado.hpp"
#include "login/entrada.hpp"
#include "alcance/escrita_negada.hpp"
#include "escrita/estado.hpp"
#include "prefs/prefs.hpp"

namespace {

namespace fs = std::filesystem;

class PreferenciasDoSistema : public chamador::Comandos {
 protected:
  // The base SetUp has to be called by hand, since this override replaces it, and it runs before
  // the states are registered with app.
  void SetUp() override {
    Comandos::SetUp();
    app.registrar(prefs_);
    app.registrar(escrita_);
  }
  // Held by the fixture as well as registered, so a test can look at, lock or sabotage the state
  // the commands use. Each test gets a new fixture and so starts from fresh states.
  std::shared_ptr<prefs::Estado> prefs_ = std::make_shared<prefs::Estado>();
  std::shared_ptr<escrita::EstadoEscrita> escrita_ = std::make_shared<escrita::EstadoEscrita>();
};

TEST_F(PreferenciasDoSistema, AFreshProfileAnswersTheDefaultsInOrder) {
  auto r = chamar("kl_get_system_prefs", framework::Json::object());
  ASSERT_TRUE(r.ok) << r.valor.dump();
  std::vector<std::string> chaves;
  for (auto& [k, v] : r.valor.items()) chaves.push_back(k);
  // The comparison is of a sequence, so a key that moves fails the test just as a missing one
  // does.
  EXPECT_EQ(chaves, (std::vector<std::string>{"dock", "barra", "login", "login_minimizado", "editor",
                                              "editor_perguntar", "abrir_projeto", "editar_habilitado",
                                              "edicao_disponivel", "escrita_negados", "pasta_backup"}));
  EXPECT_EQ(r.valor["dock"], true);
  EXPECT_EQ(r.valor["barra"], true);
  EXPECT_EQ(r.valor["login"], false);
  EXPECT_EQ(r.valor["editor"], nullptr);
  EXPECT_EQ(r.valor["editar_habilitado"], false);
  EXPECT_EQ(r.valor["edicao_disponivel"], true);
  EXPECT_EQ(r.valor["escrita_negados"].size(), 67u);
  ASSERT_TRUE(r.valor["pasta_backup"].is_string());
  // Just the last component is compared, because the folders above it depend on where the test's
  // data is placed.
  EXPECT_EQ(fs::path(r.valor["pasta_backup"].get<std::string>()).filename(), "backup");
}

TEST(PadroesNegados, EachGroupKeepsItsTemplateAndOrder) {
  const auto v = alcance::padroes_negados();
  ASSERT_EQ(v.size(), 67u);
  EXPECT_EQ(v[0], "~/.bashrc");
  EXPECT_EQ(v[35].rfind("~/", 0), 0u);
  EXPECT_EQ(v[35].find("/**"), std::string::npos);
  EXPECT_EQ(v[36], "~/.ssh/**");
  EXPECT_EQ(v[63], "**/.git/**");
  EXPECT_EQ(v[66], "**/node_modules/.bin/**");
}

TEST_F(PreferenciasDoSistema, TurningEditOffRevokesUnlocksAndIsReported) {
  {
    // The block releases the lock before the command runs, since turning editing off has to empty
    // this same set.
    std::lock_guard lk(escrita_->desbloqueados.trava);
    escrita_->desbloqueados.dados.insert("/algum/lugar");
  }
  auto r = chamar("kl_set_edit_enabled", framework::Json{{"valor", true}});
  ASSERT_TRUE(r.ok) << r.valor.dump();
  EXPECT_TRUE(prefs::ler(*prefs_).editar_habilitado);
  EXPECT_EQ(chamar("kl_get_system_prefs", framework::Json::object()).valor["editar_habilitado"], true);
  {
    std::lock_guard lk(escrita_->desbloqueados.trava);
    EXPECT_EQ(escrita_->desbloqueados.dados.size(), 1u) << "turning on unlocks nothing and takes nothing back";
  }
  ASSERT_TRUE(chamar("kl_set_edit_enabled", framework::Json{{"valor", false}}).ok);
  EXPECT_FALSE(prefs::ler(*prefs_).editar_habilitado);
  std::lock_guard lk(escrita_->desbloqueados.trava);
  EXPECT_TRUE(escrita_->desbloqueados.dados.empty());
}

// ----- the preference commands ------------------------------------------------

struct Interruptor {
  const char* comando;
  // A pointer to member lets one loop read and set the matching field in any Prefs value, be it
  // the defaults, the stored copy or the expected one.
  bool prefs::Prefs::*campo;
};
const Interruptor INTERRUPTORES[] = {
    {"kl_set_quit_on_last_close", &prefs::Prefs::quit_on_last_close},
    {"kl_set_dock", &prefs::Prefs::manter_no_dock},
    {"kl_set_menubar", &prefs::Prefs::manter_na_barra},
    {"kl_set_login_minimizado", &prefs::Prefs::abrir_minimizado_no_login},
    {"kl_set_update_check", &prefs::Prefs::verificar_atualizacoes},
    {"kl_set_update_auto", &prefs::Prefs::instalar_atualizacoes},
    {"kl_set_update_notify", &prefs::Prefs::avisar_atualizacoes},
    {"kl_set_edit_enabled", &prefs::Prefs::editar_habilitado},
};

// Each switch changes its own field and nothing else, in memory and in the
// file the next run reads, also when the value is already the stored one.
TEST_F(PreferenciasDoSistema, EverySwitchStoresItsOwnFieldInTheFile) {
  for (const auto& i : INTERRUPTORES) {
    SCOPED_TRACE(i.comando);
    // Opposite of the default, the same again, then the default. For quit_on_last_close, which
    // starts false, that is true, true, false. The repeat covers storing an unchanged value, and
    // the last step leaves the defaults for the next switch.
    for (bool valor : {!(prefs::Prefs{}.*i.campo), !(prefs::Prefs{}.*i.campo), prefs::Prefs{}.*i.campo}) {
      const prefs::Prefs antes = prefs::ler(*prefs_);
      auto r = chamar(i.comando, framework::Json{{"valor", valor}});
      ASSERT_TRUE(r.ok) << r.valor.dump();
      EXPECT_EQ(r.valor, nullptr);
      // The expected value is the earlier state with one field changed, so comparing whole
      // structures also catches a switch that touches a neighbouring field.
      prefs::Prefs esperado = antes;
      esperado.*i.campo = valor;
      EXPECT_EQ(prefs::ler(*prefs_), esperado);
      EXPECT_EQ(prefs::ler_texto(temporario::ler(dados.arquivo("prefs.json")).value_or("")), esperado);
    }
  }
}

TEST_F(PreferenciasDoSistema, AFailedWriteFailsEverySwitchAndKeepsTheOldValue) {
  // Stands in for the rename step of the write and fails as rename(2) does, with -1 and errno.
  // EACCES is error 13 on Linux, hence the text expected below.
  prefs_->chamadas.renomear = [](const char*, const char*) {
    errno = EACCES;
    return -1;
  };
  temporario::ErroPadrao log;
  for (const auto& i : INTERRUPTORES) {
    SCOPED_TRACE(i.comando);
    const bool padrao = prefs::Prefs{}.*i.campo;
    auto r = chamar(i.comando, framework::Json{{"valor", !padrao}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, "Permission denied (os error 13)");
    // Memory must still hold the default: a value that could not be stored must not look as if it
    // had been accepted.
    EXPECT_EQ(prefs::ler(*prefs_).*i.campo, padrao);
  }
  EXPECT_FALSE(std::filesystem::exists(dados.arquivo("prefs.json")));
}

TEST_F(PreferenciasDoSistema, ArgumentsAndTheSmallAnswers) {
  for (const auto& i : INTERRUPTORES) {
    SCOPED_TRACE(i.comando);
    // One call lacks the argument and the other sends the text "true", which must not be converted
    // to a boolean.
    for (const auto& args : {framework::Json::object(), framework::Json{{"valor", "true"}}}) {
      auto r = chamar(i.comando, args);
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(r.valor.is_string());
      EXPECT_EQ(r.valor.get<std::string>().rfind("invalid args `valor`", 0), 0u) << r.valor.dump();
    }
  }
  // A refused argument must stop the command before anything is written, so the file has not come
  // into being.
  EXPECT_FALSE(std::filesystem::exists(dados.arquivo("prefs.json")));

  auto q = chamar("kl_get_quit_on_last_close", framework::Json::object());
  EXPECT_TRUE(q.ok);
  EXPECT_EQ(q.valor, false);
  ASSERT_TRUE(chamar("kl_set_quit_on_last_close", framework::Json{{"valor", true}}).ok);
  EXPECT_EQ(chamar("kl_get_quit_on_last_close", framework::Json::object()).valor, true);

  auto lista = chamar("kl_assoc_list", framework::Json::object());
  EXPECT_TRUE(lista.ok);
  EXPECT_EQ(lista.valor, framework::Json::array());
  {
    // The language is forced just for this block, because the message compared here is the
    // Portuguese one.
    IdiomaForcado pt(true);
    auto a = chamar("kl_assoc_set", framework::Json{{"ext", "md"}, {"assumir", true}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.valor, "associações de documento só existem no macOS nesta fase");
  }
  auto sem_ext = chamar("kl_assoc_set", framework::Json{{"assumir", true}});
  EXPECT_FALSE(sem_ext.ok);
  EXPECT_EQ(sem_ext.valor.get<std::string>().rfind("invalid args `ext`", 0), 0u) << sem_ext.valor.dump();
}

// Start at login through the command: the entry in the configuration folder
// is what the view reports, whatever the stored field says.
TEST_F(PreferenciasDoSistema, StartAtLoginWritesAndRemovesTheEntry) {
  // Points the configuration folder into the test's own folder, so the entry is not written among
  // the autostart files of whoever runs the tests.
  temporario::Variavel xdg("XDG_CONFIG_HOME", pasta / "config");
  const std::string entrada = pasta / "config/autostart/app.kelvaro.viewer.desktop";
  // Asks the command anew on each call, so every check sees the answer of that moment.
  auto ligado = [&] { return chamar("kl_get_system_prefs", framework::Json::object()).valor["login"]; };
  EXPECT_EQ(ligado(), false);

  auto r = chamar("kl_set_login", framework::Json{{"valor", true}});
  ASSERT_TRUE(r.ok) << r.valor.dump();
  EXPECT_EQ(r.valor, nullptr);
  EXPECT_EQ(temporario::ler(entrada), login::texto_da_entrada(login::programa().caminho.value(), "Kelvaro"));
  EXPECT_EQ(ligado(), true);
  EXPECT_TRUE(prefs::ler(*prefs_).abrir_no_login);

  // Removed behind the program's back: the next view says so.
  std::filesystem::remove(entrada);
  EXPECT_EQ(ligado(), false);
  EXPECT_TRUE(prefs::ler(*prefs_).abrir_no_login);

  // The stored field is already true here but the entry is gone, so turning it on has to write the
  // file again for the removal that follows to mean something.
  ASSERT_TRUE(chamar("kl_set_login", framework::Json{{"valor", true}}).ok);
  ASSERT_TRUE(chamar("kl_set_login", framework::Json{{"valor", false}}).ok);
  EXPECT_FALSE(std::filesystem::exists(entrada));
  EXPECT_EQ(ligado(), false);
  EXPECT_FALSE(prefs::ler(*prefs_).abrir_no_login);

  // A refusal leaves the stored field alone.
  std::filesystem::create_directories(entrada);
  {
    IdiomaForcado en(false);
    auto recusa = chamar("kl_set_login", framework::Json{{"valor", true}});
    EXPECT_FALSE(recusa.ok);
    // A folder now stands at the entry's path. The command must refuse it, keep it and leave the
    // stored field false.
    EXPECT_EQ(recusa.valor, entrada + " was not made by this program and was left as it was.");
  }
  EXPECT_FALSE(prefs::ler(*prefs_).abrir_no_login);
  EXPECT_TRUE(std::filesystem::is_directory(entrada));
}

}  // namespace
