/*
 * Checks the desktop entry that starts the program at login: how its text is written and read,
 * where the file goes, and how it is switched on and off on disk. The text tests need no files.
 * The disk tests use a fixture that sorts whatever sits at the entry's path as absent, ours,
 * another copy of the program or foreign, and that answer decides whether it may be replaced or
 * removed. Failing system calls are simulated by swapping single functions in a table.
 */
#include "login/entrada.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "erro_de.hpp"
#include "idioma_forcado.hpp"
#include "login/textos.hpp"
#include "pasta_temporaria.hpp"

namespace {

namespace fs = std::filesystem;
using login::Situacao;
using temporario::ler;

// What a desktop runs for the entry written for `programa`.
std::vector<std::string> comando_lido(const std::string& programa) {
  // Writes an entry and parses it again, so the writer and the reader are tested against each
  // other. The value call throws when no text could be made, so the path has to be valid UTF-8.
  return login::ler_entrada(login::texto_da_entrada(programa, "Kelvaro").value()).comando;
}

TEST(EntradaDeLogin, ExecQuotesThePathAsDesktopsReadIt) {
  struct Caso {
    std::string programa;
    std::string exec;
  } casos[] = {
      {"/usr/bin/kelvaro", R"("/usr/bin/kelvaro" --kl-login)"},
      {"/opt/Meus Programas/kelvaro", R"("/opt/Meus Programas/kelvaro" --kl-login)"},
      // Inside quotes " ` $ and \ take a backslash; the file's own escape
      // then doubles every backslash.
      {"/a\"b/c`d/$HOME/e\\f", R"("/a\\"b/c\\`d/\\$HOME/e\\\\f" --kl-login)"},
      // Percent signs would be field codes.
      {"/x/%f/100%", R"("/x/%%f/100%%" --kl-login)"},
      {"/x/linha\nnova\ttab", R"("/x/linha\nnova\ttab" --kl-login)"},
      {"/x/ação ✓", "\"/x/ação ✓\" --kl-login"},
  };
  // Each path is checked as exact text and then read back as exactly two arguments. One backslash
  // in a path becomes two through quoting and four through the file's own escape, and reading must
  // undo both steps.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.programa);
    EXPECT_EQ(login::exec_para(c.programa), c.exec);
    EXPECT_EQ(comando_lido(c.programa), (std::vector<std::string>{c.programa, "--kl-login"}));
  }
  EXPECT_EQ(login::exec_para("/x/\xff"), std::nullopt) << "a desktop entry holds UTF-8 only";
}

TEST(EntradaDeLogin, WholeEntry) {
  // The whole text is compared, so the order of the keys and the final line end count too.
  EXPECT_EQ(login::texto_da_entrada("/usr/bin/kelvaro", "Kelvaro"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Kelvaro\n"
            "Exec=\"/usr/bin/kelvaro\" --kl-login\n"
            "X-GNOME-Autostart-enabled=true\n");
}

TEST(EntradaDeLogin, WhatAnEntrySays) {
  const std::string p = "/usr/bin/kelvaro";
  // An entry starts us when the first Exec key in the [Desktop Entry] group has our path as its
  // first word and nothing turns the entry off. The arguments do not matter, so a missing
  // --kl-login still counts, while env in front of the path does not. Exec[pt] is a different key
  // from Exec. The \s escape stands for a space, so that row names another path.
  struct Caso {
    const char* texto;
    bool liga;
  } casos[] = {
      {"[Desktop Entry]\nExec=/usr/bin/kelvaro --kl-login\n", true},
      {"# c\n\n[Desktop Entry]\n  Exec = \"/usr/bin/kelvaro\"  \n", true},
      {"[Desktop Entry]\nExec=\"/usr/bin/kelvaro\" --kl-login\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=\"/usr/bin/kelvaro\" --kl-login\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nHidden=false\nExec=/usr/bin/kelvaro\n", true},
      {"[Desktop Entry]\nExec=/opt/kelvaro/kelvaro --kl-login\n", false},
      {"[Desktop Entry]\nExec=env /usr/bin/kelvaro\n", false},
      {"[Desktop Entry]\nExec=\"/usr/bin/kelvaro --kl-login\n", false},  // quote left open
      {"[Other]\nExec=/usr/bin/kelvaro\n", false},
      {"[Desktop Entry]\nExec[pt]=/usr/bin/kelvaro\n", false},
      {"[Desktop Entry]\nExec=/bin/outro\nExec=/usr/bin/kelvaro\n", false},  // the first counts
      {"[Desktop Entry]\nExec=/usr/bin/kel\\svaro\n", false},
      {"", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(login::liga_no_login(login::ler_entrada(c.texto), p), c.liga);
  }
}

TEST(EntradaDeLogin, WhereTheEntryGoes) {
  temporario::Pasta p;
  {
    temporario::Variavel xdg("XDG_CONFIG_HOME", p / "cfg");
    EXPECT_EQ(login::caminho_da_entrada("app.x"), p / "cfg/autostart/app.x.desktop");
  }
  temporario::Variavel casa("HOME", p / "casa");
  // A relative or empty XDG_CONFIG_HOME is treated as if it were not set, and the path falls back
  // to .config under HOME.
  for (const char* xdg : {"relativo", ""}) {
    temporario::Variavel v("XDG_CONFIG_HOME", std::string(xdg));
    EXPECT_EQ(login::caminho_da_entrada("app.x"), p / "casa/.config/autostart/app.x.desktop");
  }
}

class EntradaNoDisco : public ::testing::Test {
 protected:
  // The members below build on one another: both paths need the folder, and eu needs programa.
  // Members are initialised in the order of their declaration, so this order must stay.
  temporario::Pasta pasta;
  std::string entrada = pasta / "autostart/app.kelvaro.viewer.desktop";
  std::string programa = pasta / "bin/kelvaro";
  // Pairs the program's path with an error number, 0 here because the path is known. Later tests
  // pass no path together with ENOENT.
  login::Programa eu{programa, 0};
  // Forces English messages for the whole test, which the texts compared below depend on.
  IdiomaForcado ingles{false};

  // Gives nothing on success and the error text on failure, so one comparison covers both.
  std::optional<std::string> ligar() { return erro_de(login::ligar(entrada, eu, "Kelvaro")); }
  std::optional<std::string> desligar() { return erro_de(login::desligar(entrada, eu)); }
  login::Estado examinar() { return login::examinar(entrada, programa); }
  std::string alheia() const { return entrada + " was not made by this program and was left as it was."; }
};

TEST_F(EntradaNoDisco, WrittenReadBackAndRemoved) {
  // The autostart folder does not exist yet either, and that must count as absent and not as an
  // error.
  EXPECT_EQ(examinar().situacao, Situacao::Ausente);
  EXPECT_EQ(desligar(), std::nullopt) << "off when nothing is there";

  ASSERT_EQ(ligar(), std::nullopt) << "the autostart folder is made";
  EXPECT_EQ(ler(entrada), login::texto_da_entrada(programa, "Kelvaro"));
  EXPECT_EQ(examinar().situacao, Situacao::Nossa);
  EXPECT_TRUE(examinar().ligado);
  ASSERT_EQ(ligar(), std::nullopt) << "on twice";
  // No temporary file may stay behind in the folder, even after writing twice.
  EXPECT_THAT(temporario::temporarios(pasta / "autostart"), testing::IsEmpty());

  ASSERT_EQ(desligar(), std::nullopt);
  EXPECT_FALSE(fs::exists(entrada));
  EXPECT_FALSE(examinar().ligado);
}

TEST_F(EntradaNoDisco, AnotherCopyOfTheProgramIsReplacedAndRemoved) {
  temporario::escrever(entrada, "[Desktop Entry]\nExec=\"/opt/antigo/kelvaro\" --kl-login\n");
  // The path differs from ours but the file name is the same, which makes it a copy. Such an entry
  // is not reported as on, because it starts the other program, yet it may be replaced.
  EXPECT_EQ(examinar().situacao, Situacao::Copia);
  EXPECT_FALSE(examinar().ligado);
  ASSERT_EQ(ligar(), std::nullopt);
  EXPECT_TRUE(examinar().ligado);

  // Switching on has replaced the old entry, so it is written again to test removal from the same
  // starting point.
  temporario::escrever(entrada, "[Desktop Entry]\nExec=\"/opt/antigo/kelvaro\" --kl-login\n");
  ASSERT_EQ(desligar(), std::nullopt);
  EXPECT_FALSE(fs::exists(entrada));
}

// Whatever else sits at the entry's name is never written over or removed:
// on fails with a text, off succeeds when the desktop starts nothing of ours
// there and fails when it would still start us.
TEST_F(EntradaNoDisco, WhatIsNotOursIsLeftAsItWas) {
  // The two texts differ in the program they run. The argument is the same in both, so the
  // argument alone cannot make an entry ours.
  const std::string nossa = "[Desktop Entry]\nExec=\"" + programa + "\" --kl-login\n";
  const std::string de_outro = "[Desktop Entry]\nExec=/usr/bin/outro --kl-login\n";
  // ligado is what the examination should report, and desligar_falha says whether switching off
  // must give an error. They are true together only for the link to an entry that starts us.
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    bool ligado;
    bool desligar_falha;
  };
  const Caso casos[] = {
      {"folder", [&] { fs::create_directories(entrada); }, false, false},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(entrada.c_str(), 0600), 0); }, false, false},
      {"link to a FIFO",
       [&] {
         ASSERT_EQ(::mkfifo((pasta / "fifo").c_str(), 0600), 0);
         fs::create_symlink(pasta / "fifo", entrada);
       },
       false, false},
      {"link to another program's entry",
       [&] {
         temporario::escrever(pasta / "alvo.desktop", de_outro);
         fs::create_symlink(pasta / "alvo.desktop", entrada);
       },
       false, false},
      {"link to an entry that starts us",
       [&] {
         temporario::escrever(pasta / "alvo.desktop", nossa);
         fs::create_symlink(pasta / "alvo.desktop", entrada);
       },
       true, true},
      {"another program's entry", [&] { temporario::escrever(entrada, de_outro); }, false, false},
      {"a file that is no entry", [&] { temporario::escrever(entrada, "notas\n"); }, false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Clears what the previous case left at the entry's path. The link targets sit outside this
    // folder, and remove_all deletes a link without following it, so the FIFO has to be removed
    // separately.
    fs::remove_all(pasta / "autostart");
    fs::remove_all(pasta / "fifo");
    fs::create_directories(pasta / "autostart");
    c.preparar();
    // Looks at the link itself and not its target, so a link replaced by a regular file would be
    // noticed.
    const auto antes = fs::symlink_status(entrada).type();
    // Taken after the preparation, so the later comparison shows only what switching on and off
    // did. Where the target does not exist, both reads must agree on that.
    const auto alvo_antes = ler(pasta / "alvo.desktop");

    EXPECT_EQ(examinar().situacao, Situacao::Alheia);
    EXPECT_EQ(examinar().ligado, c.ligado);
    EXPECT_EQ(ligar(), alheia());
    // Switching off succeeds without touching anything when the foreign entry does not start us.
    // When it does, success would be a false report, so the error is expected.
    EXPECT_EQ(desligar(), c.desligar_falha ? std::optional(alheia()) : std::nullopt);

    EXPECT_EQ(fs::symlink_status(entrada).type(), antes);
    EXPECT_EQ(ler(pasta / "alvo.desktop"), alvo_antes);
    // Only a regular file is read here, because opening a FIFO for reading waits until something
    // opens it for writing.
    if (antes == fs::file_type::regular) EXPECT_NE(ler(entrada), std::nullopt);
  }
}

// An entry of gigabytes (a sparse one costs its maker nothing) is no entry
// of ours: left as it is, and never read.
TEST_F(EntradaNoDisco, AnEntryOfGigabytesIsLeftUnread) {
  // Measured before any call that might load the file. The growth allowed at the end is 64u << 20,
  // or 67,108,864 bytes, far below the size of the entry.
  const std::uint64_t antes = temporario::pico_de_memoria();
  temporario::escrever_esparso(entrada);
  EXPECT_EQ(examinar().situacao, Situacao::Alheia);
  EXPECT_FALSE(examinar().ligado);
  EXPECT_EQ(ligar(), alheia());
  EXPECT_EQ(desligar(), std::nullopt);
  // The size must be unchanged, which shows that the refused calls did not write over the file.
  EXPECT_EQ(fs::file_size(entrada), temporario::GIGABYTES_ESPARSOS);
  EXPECT_LT(temporario::pico_de_memoria() - antes, 64u << 20);
}

TEST_F(EntradaNoDisco, HiddenEntryOfOursIsOffAndIsOursToReplaceOrRemove) {
  temporario::escrever(entrada, "[Desktop Entry]\nExec=\"" + programa + "\" --kl-login\nHidden=true\n");
  // Ownership and state are separate answers: the Exec line names us, so the entry is ours, while
  // Hidden=true means it starts nothing. Switching on writes a new entry without that key.
  EXPECT_EQ(examinar().situacao, Situacao::Nossa);
  EXPECT_FALSE(examinar().ligado);
  ASSERT_EQ(ligar(), std::nullopt);
  EXPECT_TRUE(examinar().ligado);
}

TEST_F(EntradaNoDisco, RefusalsOfTheSystemAreTold) {
  // Starts from the real system calls and replaces only the rename, so everything before that step
  // runs for real.
  platform::ChamadasDoSistema falha_ao_renomear = platform::chamadas_reais();
  falha_ao_renomear.renomear = [](const char*, const char*) {
    errno = EACCES;
    return -1;
  };
  EXPECT_EQ(erro_de(login::ligar(entrada, eu, "Kelvaro", falha_ao_renomear)),
            "The system refused to register start at login: Permission denied (os error 13)");
  // The rename is what puts the entry in place, so nothing may exist under its name when that step
  // fails.
  EXPECT_FALSE(fs::exists(entrada));

  ASSERT_EQ(ligar(), std::nullopt);
  platform::ChamadasDoSistema falha_ao_apagar = platform::chamadas_reais();
  falha_ao_apagar.apagar = [](const char*) {
    errno = EPERM;
    return -1;
  };
  EXPECT_EQ(erro_de(login::desligar(entrada, eu, falha_ao_apagar)),
            "The system refused to remove start at login: Operation not permitted (os error 1)");
  EXPECT_TRUE(fs::exists(entrada));

  {
    IdiomaForcado portugues(true);
    // Without a known path there is nothing to write, and the message uses the error number
    // carried with the program. The language is forced only inside this block.
    EXPECT_EQ(erro_de(login::ligar(entrada, login::Programa{std::nullopt, ENOENT}, "Kelvaro")),
              "Não deu para achar o executável: No such file or directory (os error 2)");
  }
  // A search fixed at position 0 tests for a prefix, as the rest of the message is left open. Had
  // the call succeeded, the empty fallback would not match and the check would fail.
  EXPECT_EQ(erro_de(login::ligar(entrada, login::Programa{"/x/\xff", 0}, "Kelvaro")).value_or("").rfind(
                "The system refused to register start at login: ", 0),
            0u);
  // The failed removal and both failed registrations must leave the entry written earlier byte for
  // byte.
  EXPECT_EQ(ler(entrada), login::texto_da_entrada(programa, "Kelvaro")) << "the entry in place stays";
}

TEST_F(EntradaNoDisco, UnknownProgramCountsAnyEntryThatRunsSomething) {
  // With no path of our own to compare, this entry cannot be told apart from ours by its path. It
  // is reported as on, and switching off removes it.
  temporario::escrever(entrada, "[Desktop Entry]\nExec=/qualquer/kelvaro --kl-login\n");
  EXPECT_TRUE(login::examinar(entrada, std::nullopt).ligado);
  EXPECT_TRUE(login::desligar(entrada, login::Programa{std::nullopt, ENOENT}).ok());
  EXPECT_FALSE(fs::exists(entrada));
}

TEST(EntradaDeLogin, TheProgramIsThisProcess) {
  const auto& p = login::programa();
  ASSERT_TRUE(p.caminho);
  EXPECT_EQ(fs::path(*p.caminho), fs::canonical("/proc/self/exe"));
  // The same address twice means that the answer is one stored object, so a reference to it can be
  // kept.
  EXPECT_EQ(&login::programa(), &p);
}

}  // namespace
