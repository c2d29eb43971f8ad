/*
 * Drives the system preference commands through chamar() and checks their JSON answers against the
 * state objects the fixture registers with the app. A test holds the same objects through shared
 * pointers, so it can seed the unlocked set or read the stored preferences without a command. The
 * denied patterns and the login entry comparison are plain functions, tested without the fixture.
 */
#include "lib/preferencias_do_sistema.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "chamador.hpp"
#include "alcance/escrita_negada.hpp"
#include "escrita/estado.hpp"
#include "prefs/prefs.hpp"

namespace {

namespace fs = std::filesystem;
using lib::preferencias_do_sistema::abre_no_login;

class PreferenciasDoSistema : public chamador::Comandos {
 protected:
  void SetUp() override {
    Comandos::SetUp();
    app.registrar(prefs_);
    app.registrar(escrita_);
  }
  std::shared_ptr<prefs::Estado> prefs_ = std::make_shared<prefs::Estado>();
  std::shared_ptr<escrita::EstadoEscrita> escrita_ = std::make_shared<escrita::EstadoEscrita>();
};

TEST_F(PreferenciasDoSistema, AFreshProfileAnswersTheDefaultsInOrder) {
  auto r = chamar("kl_get_system_prefs", framework::Json::object());
  ASSERT_TRUE(r.ok) << r.valor.dump();
  std::vector<std::string> chaves;
  for (auto& [k, v] : r.valor.items()) chaves.push_back(k);
  // Compared as a list, so order counts and a missing or extra key fails. The order is not
  // alphabetical: a JSON object that sorted its keys would fail here.
  EXPECT_EQ(chaves, (std::vector<std::string>{"dock", "barra", "login", "login_minimizado", "editor",
                                              "editor_perguntar", "abrir_projeto", "editar_habilitado",
                                              "edicao_disponivel", "escrita_negados", "pasta_backup"}));
  EXPECT_EQ(r.valor["dock"], true);
  EXPECT_EQ(r.valor["barra"], true);
  EXPECT_EQ(r.valor["login"], false);
  EXPECT_EQ(r.valor["editor"], nullptr);
  EXPECT_EQ(r.valor["editar_habilitado"], false);
  EXPECT_EQ(r.valor["edicao_disponivel"], true);
  // Same count as in PadroesNegados below; adding or removing a pattern changes both.
  EXPECT_EQ(r.valor["escrita_negados"].size(), 67u);
  ASSERT_TRUE(r.valor["pasta_backup"].is_string());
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

// The quoted path must match, ignoring letter case and outer blanks, and the flag must follow it.
// With no executable path to compare, the last case accepts an entry that names no path at all.
TEST(AbreNoLogin, ComparesTheEntryWithThisExecutable) {
  struct Caso {
    std::optional<std::string> entrada, exe;
    bool esperado;
  } casos[] = {
      {std::nullopt, "/usr/bin/kelvaro", false},
      {"", "/usr/bin/kelvaro", false},
      {"\"/usr/bin/kelvaro\" --kl-login", "/usr/bin/kelvaro", true},
      {"  \"/USR/bin/Kelvaro\" --KL-login \t", "/usr/bin/kelvaro", true},
      {"\"/opt/outro/kelvaro\" --kl-login", "/usr/bin/kelvaro", false},
      {"\"/usr/bin/kelvaro\"", "/usr/bin/kelvaro", false},
      {"qualquer coisa", std::nullopt, true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(abre_no_login(c.entrada, c.exe), c.esperado) << c.entrada.value_or("(none)");
}

TEST_F(PreferenciasDoSistema, TurningEditOffRevokesUnlocksAndIsReported) {
  {
    // Released at the end of the block, before the commands run, because turning edit off empties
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

}  // namespace
