// The editor feature: the desktop-entry reader, the command line per family,
// discovery over a filled registry and real folders of desktop entries, and
// the page's commands starting a fake editor that records what it was given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "chamador.hpp"
#include "editor/descoberta.hpp"
#include "editor/entrada_desktop.hpp"
#include "editor/identificar.hpp"
#include "editor/lancamento.hpp"
#include "editor/linha.hpp"
#include "framework/json.hpp"
#include "idioma_forcado.hpp"
#include "laco_principal.hpp"
#include "menu/menu.hpp"
#include "prefs/prefs.hpp"
#include "trocador.hpp"

namespace {

using editor::FamiliaEditor;
using framework::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Lista = std::vector<std::string>;

// ----- the desktop-entry reader ------------------------------------------------

TEST(EntradaDesktop, ReaderTable) {
  // args and codigos run in parallel, one entry per word of the command line: `/bin/ed %f` gives
  // the words `/bin/ed` and `%f` with the codes `""` and `f`. The defaults let a row leave out
  // what it does not use.
  struct Caso {
    const char* nome;
    std::string texto;
    std::optional<Lista> args;  // nothing: refused
    Lista codigos = {};         // letters of the field codes, "" for a plain word
    std::vector<std::pair<std::string, std::string>> env = {};
    bool flatpak = false;
  };
  // A valid header and name, so that a row built on it differs in one respect only.
  const std::string g = "[Desktop Entry]\nName=Ed\n";
  // A word is a field code only when it stands alone and unquoted: `"%f"`, `%%f` and `--file=%f`
  // are plain words, `%U` is a code. Quotes may open in the middle of a word, so `a"b c"d` is the
  // single word `ab cd`. A leading `env FOO=1 BAR_2=x` leaves the words and becomes two pairs in
  // env, but an option to env, or nothing to run after it, refuses the entry.
  const Caso casos[] = {
      {"crlf", "[Desktop Entry]\r\nName=Ed\r\nExec=/bin/ed %f\r\n", Lista{"/bin/ed", "%f"}, {"", "f"}},
      {"comments, keys before, group after",
       "# c\nExec=/no\n\n[Desktop Entry]\nName=Ed\nExec=/bin/ed\n[Desktop Action new]\nExec=/bin/other\n",
       Lista{"/bin/ed"}, {""}},
      {"header in other case", "[desktop entry]\nName=Ed\nExec=/bin/ed\n", std::nullopt},
      {"spaces around =", "[Desktop Entry]\nName = Ed\nExec = /bin/ed\n", Lista{"/bin/ed"}, {""}},
      {"key in lower case", "[Desktop Entry]\nname=Ed\nExec=/bin/ed\n", std::nullopt},
      {"localised name alone", "[Desktop Entry]\nName[pt]=Ed\nExec=/bin/ed\n", std::nullopt},
      {"Hidden=True does not hide", g + "Hidden=True\nExec=/bin/ed\n", Lista{"/bin/ed"}, {""}},
      {"Hidden=true", g + "Hidden=true\nExec=/bin/ed\n", std::nullopt},
      {"Type Link", g + "Type=Link\nExec=/bin/ed\n", std::nullopt},
      {"no Exec", g, std::nullopt},
      {"quoted %f is plain, %%f is %f, --file=%f plain", g + "Exec=/bin/ed \"%f\" %%f --file=%f %U\n",
       Lista{"/bin/ed", "%f", "%f", "--file=%f", "%U"}, {"", "", "", "", "U"}},
      {"quotes join and escape", g + R"(Exec="/opt/my ed/ed" a"b c"d "x\"y\$z\\w" "")" "\n",
       Lista{"/opt/my ed/ed", "ab cd", "x\"y$z\\w", ""}, {"", "", "", ""}},
      {"open quote", g + "Exec=/bin/ed \"abc\n", std::nullopt},
      {"env prefix", g + "Exec=env FOO=1 BAR_2=x /bin/ed %F\n", Lista{"/bin/ed", "%F"}, {"", "F"},
       {{"FOO", "1"}, {"BAR_2", "x"}}},
      {"env option", g + "Exec=env -i /bin/ed\n", std::nullopt},
      {"env without program", g + "Exec=env FOO=1\n", std::nullopt},
      {"program as a field code", g + "Exec=%f\n", std::nullopt},
      {"flatpak run", g + "Exec=/usr/bin/flatpak run --command=code com.x.Code %F\n",
       Lista{"/usr/bin/flatpak", "run", "--command=code", "com.x.Code", "%F"}, {"", "", "", "", "F"}, {}, true},
      {"X-Flatpak", g + "X-Flatpak=com.x.Ed\nExec=/bin/ed\n", Lista{"/bin/ed"}, {""}, {}, true},
      {"escapes in values", "[Desktop Entry]\nName=A\\sB\nExec=/bin/ed\n", Lista{"/bin/ed"}, {""}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto e = editor::ler_entrada_desktop(c.texto);
    // Fatal on a mismatch, because the lines below dereference both sides. A row that expects a
    // refusal ends at the next line.
    ASSERT_EQ(e.has_value(), c.args.has_value());
    if (!e) continue;
    EXPECT_EQ(e->args, *c.args);
    Lista codigos;
    // A plain word has the zero character as its code, shown as an empty string to match the
    // table.
    for (char k : e->codigos) codigos.push_back(k ? std::string(1, k) : "");
    EXPECT_EQ(codigos, c.codigos);
    EXPECT_EQ(e->env, c.env);
    EXPECT_EQ(e->flatpak, c.flatpak);
  }
  // The file holds `A\sB\\\q`. `\s` becomes a space, `\\` one backslash, and the unknown `\q`
  // stays as it is, so the name ends in two backslashes and a q.
  EXPECT_EQ(editor::ler_entrada_desktop("[Desktop Entry]\nName=A\\sB\\\\\\q\nExec=/bin/ed\nTryExec=\n")->nome, "A B\\\\q");
  // An empty TryExec counts as absent, so it cannot make the entry look uninstalled.
  EXPECT_EQ(editor::ler_entrada_desktop(g + "Exec=/bin/ed\nTryExec=\n")->try_exec, std::nullopt);
  // The semicolon at the end closes the last category and does not add an empty one.
  EXPECT_EQ(editor::ler_entrada_desktop(g + "Exec=/bin/ed\nCategories=Utility;TextEditor;\n")->categorias,
            (Lista{"Utility", "TextEditor"}));
}

TEST(EntradaDesktop, ProgramIsLookedUpOnlyInTheFixedFolders) {
  Lista pedidos;
  // Stands in for the check on disk and records each path it is asked about, which makes the
  // search order visible.
  const auto aceita = [&](const std::string& c) {
    pedidos.push_back(c);
    return c == "/snap/bin/ed";
  };
  EXPECT_EQ(editor::achar_programa("ed", aceita), "/snap/bin/ed");
  // Compared right after the first search, since later ones append to the same list. The search
  // stops at the first path accepted.
  EXPECT_EQ(pedidos, (Lista{"/usr/local/bin/ed", "/usr/bin/ed", "/bin/ed", "/snap/bin/ed"}));
  // A relative path with a slash is neither a bare name nor absolute, so it is not looked up.
  EXPECT_EQ(editor::achar_programa("bin/ed", aceita), std::nullopt);
  EXPECT_EQ(editor::achar_programa("", aceita), std::nullopt);
  EXPECT_EQ(editor::achar_programa("/snap/bin/ed", aceita), "/snap/bin/ed");
  // An absolute path is judged as it stands. Its last part is not searched for in the fixed
  // folders, or `/snap/bin/ed` would have been found.
  EXPECT_EQ(editor::achar_programa("/x/ed", aceita), std::nullopt);
}

// ----- the command line at a line --------------------------------------------------

TEST(ArgumentosNaLinha, EveryFamilyWithAndWithoutAProjectFolder) {
  // The space in the folder name has to survive inside one argument; nothing is quoted, because no
  // shell reads the list.
  const std::string P = "/src/my app/index.html";
  struct Caso {
    FamiliaEditor f;
    Lista sem_raiz;
    Lista com_raiz;
  };
  // Only the VS Code family makes use of a project folder: `-r` goes away and the folder is added
  // at the end. In the other families both lists are the same. Families that take a column are
  // sent column 1.
  const Caso casos[] = {
      {FamiliaEditor::VsCode, {"-r", "-g", P + ":12:1"}, {"-g", P + ":12:1", "/src"}},
      {FamiliaEditor::JetBrains, {"--line", "12", P}, {"--line", "12", P}},
      {FamiliaEditor::Zed, {P + ":12:1"}, {P + ":12:1"}},
      {FamiliaEditor::Sublime, {"--", P + ":12"}, {"--", P + ":12"}},
      {FamiliaEditor::BbEdit, {"+12", "--", P}, {"+12", "--", P}},
      {FamiliaEditor::CotEditor, {"--line", "12", P}, {"--line", "12", P}},
      {FamiliaEditor::Nova, {P, "-l", "12"}, {P, "-l", "12"}},
      {FamiliaEditor::TextMate, {"-l", "12:1", P}, {"-l", "12:1", P}},
      {FamiliaEditor::Xcode, {"-l", "12", P}, {"-l", "12", P}},
      {FamiliaEditor::NotepadPlusPlus, {"-n12", P}, {"-n12", P}},
      {FamiliaEditor::Kate, {"-l", "12", "-c", "1", P}, {"-l", "12", "-c", "1", P}},
      {FamiliaEditor::Gedit, {P, "+12:1"}, {P, "+12:1"}},
      {FamiliaEditor::GnomeTextEditor, {P, "+12:1"}, {P, "+12:1"}},
      {FamiliaEditor::Mousepad, {"--line", "12", P}, {"--line", "12", P}},
      {FamiliaEditor::Geany, {"--line", "12", P}, {"--line", "12", P}},
      {FamiliaEditor::Pluma, {"+12", P}, {"+12", P}},
      {FamiliaEditor::SemLinha, {P}, {P}},
  };
  // A family added without a row here stops the build.
  static_assert(std::size(casos) == editor::NOMES_DE_FAMILIA.size());
  for (const Caso& c : casos) {
    SCOPED_TRACE(editor::nome_da_familia(c.f));
    EXPECT_EQ(editor::argumentos_na_linha(c.f, P, 12, std::nullopt), c.sem_raiz);
    EXPECT_EQ(editor::argumentos_na_linha(c.f, P, 12, "/src"), c.com_raiz);
  }
}

TEST(ArgumentosNaLinha, LineBoundsAndColonsInTheName) {
  EXPECT_EQ(editor::argumentos_na_linha(FamiliaEditor::Kate, "/a", 0, {}),
            editor::argumentos_na_linha(FamiliaEditor::Kate, "/a", 1, {}));
  // The largest 32-bit value has to be printed unsigned and in full; through a signed int it would
  // come out as -1.
  EXPECT_EQ(editor::argumentos_na_linha(FamiliaEditor::Xcode, "/a", 4294967295u, {}),
            (Lista{"-l", "4294967295", "/a"}));
  // These three join the line to the path with a colon, so `/w/a:b.txt:3` could be split in the
  // wrong place and no list is given. A colon in a folder name, as in `/w:x/ab.txt`, does not
  // matter.
  for (FamiliaEditor f : {FamiliaEditor::VsCode, FamiliaEditor::Zed, FamiliaEditor::Sublime}) {
    EXPECT_EQ(editor::argumentos_na_linha(f, "/w/a:b.txt", 3, {}), std::nullopt);
    EXPECT_NE(editor::argumentos_na_linha(f, "/w:x/ab.txt", 3, {}), std::nullopt);
  }
  // The line travels as an argument of its own here, so a colon in the name is harmless.
  EXPECT_EQ(editor::argumentos_na_linha(FamiliaEditor::JetBrains, "/w/a:b.txt", 3, {}),
            (Lista{"--line", "3", "/w/a:b.txt"}));
}

// ----- fixtures on disk ----------------------------------------------------------

class RegistroFalso : public platform::Registro {
 public:
  using Raiz = platform::RaizDoRegistro;
  // The names of the subkeys under a key. Roots and paths are matched letter for letter, so a test
  // has to spell them exactly as the scan asks for them.
  std::map<std::pair<Raiz, std::string>, Lista> subchaves;
  // Texts by root, key and value name. The empty name is the default value of the key.
  std::map<std::tuple<Raiz, std::string, std::string>, std::string> valores;

  Lista listar_subchaves(Raiz r, std::string_view k) const override {
    auto it = subchaves.find({r, std::string(k)});
    // A key that was not set up looks like one without subkeys, so a test prepares only the keys
    // it cares about.
    return it == subchaves.end() ? Lista{} : it->second;
  }
  std::optional<std::string> ler_texto(Raiz r, std::string_view k, std::string_view v) const override {
    auto it = valores.find({r, std::string(k), std::string(v)});
    // An absent value is kept apart from one that holds an empty text.
    if (it == valores.end()) return std::nullopt;
    return it->second;
  }
  // Sets only the list of names. Values are stored separately, so a subkey that is to be found by
  // listing needs this call and one to valor.
  void chave(Raiz r, const std::string& k, const Lista& subs) { subchaves[{r, k}] = subs; }
  void valor(Raiz r, const std::string& k, const std::string& v, const std::string& texto) {
    valores[{r, k, v}] = texto;
  }
};

constexpr const char* APP_PATHS = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const char* UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A folder with resources/app/product.json and the program it names.
void instalar_vs_code(const std::string& pasta, const Json& produto, const std::string& exe) {
  temporario::escrever(pasta + "/resources/app/product.json", produto.dump());
  // Two bytes are enough for a scan to find the program. It is not executable, and
  // RefusalsComeInTheirOrder relies on that for its permission error.
  temporario::escrever(pasta + "/" + exe, "MZ");
}

// A shell script that records its arguments, folder and environment in
// `saida`.argv/.cwd/.env, the argv file last.
void programa_falso(const std::string& caminho, const std::string& saida) {
  // The arguments go to a temporary name that is renamed last. A reader that sees the .argv file
  // therefore gets a complete list, and finds .cwd and .env already written. `"$@"` keeps an
  // argument with spaces on one line; an argument with a line break in it would look like two.
  temporario::escrever(caminho, "#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + saida + ".tmp'\n"
                                "pwd > '" + saida + ".cwd'\nenv > '" + saida + ".env'\n"
                                "mv '" + saida + ".tmp' '" + saida + ".argv'\n");
  ::chmod(caminho.c_str(), 0755);
}

// What the fake editor received, once it has run (a wide bound: a launch
// that never happens fails instead of hanging).
std::optional<Lista> argv_de(const std::string& saida) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < fim) {
    if (auto t = temporario::ler(saida + ".argv")) {
      // Removed once read, so that the next wait on the same path sees the next launch and not
      // this one again.
      std::filesystem::remove(saida + ".argv");
      Lista linhas;
      std::size_t i = 0;
      // Each line ends in a line feed, so `a\nb\n` gives two entries and a program started without
      // arguments gives an empty list. Text after the last line feed would be dropped.
      for (std::size_t p; (p = t->find('\n', i)) != std::string::npos; i = p + 1) linhas.push_back(t->substr(i, p - i));
      return linhas;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Nothing at all, as opposed to an empty list, means that the program did not run in time.
  return std::nullopt;
}

std::string entrada(const std::string& nome, const std::string& exec, const std::string& extra = "") {
  // The categories make the entry count as an editor in a scan. The extra lines join the same
  // group at its end, so each has to bring its own line feed.
  return "[Desktop Entry]\nType=Application\nName=" + nome + "\nExec=" + exec +
         "\nCategories=Development;TextEditor;\n" + extra;
}

// ----- discovery ---------------------------------------------------------------

class Descoberta : public ::testing::Test {
 protected:
  using Raiz = platform::RaizDoRegistro;
  // Builds the sources anew for each scan. They point at the registry of the fixture, so a key
  // added later is still seen. The home folder comes first and its entries win over equal ids in
  // the second.
  editor::Fontes fontes() {
    editor::Fontes f;
    f.registro = &reg;
    f.pastas_de_aplicativos = {pasta / "home/applications", pasta / "dirs/applications"};
    return f;
  }
  RegistroFalso reg;
  temporario::Pasta pasta;
};

// One scan over the registry and desktop entries together, with sources that compete for the same
// editor. The single list compared at the end shows what was dropped, what won and how the rest is
// ordered.
TEST_F(Descoberta, ScanOrderDeduplicationAndNameOrder) {
  // App Paths (quoted value) and Uninstall name one installation: App Paths wins.
  const std::string code = pasta / "Code";
  // The application id `{{ABC}_is1` is reported as `{ABC}`: the doubled brace and the suffix go.
  // nameLong is preferred over nameShort for the name shown, and starting it with Z puts this
  // editor last in the sorted list.
  instalar_vs_code(code, {{"nameShort", "Code"}, {"nameLong", "Zed Code"}, {"applicationName", "code"},
                          {"win32x64UserAppId", "{{ABC}_is1"}, {"version", "1.2"}, {"urlProtocol", "vscode"}},
                   "Code.exe");
  reg.chave(Raiz::UsuarioAtual, APP_PATHS, {"code.exe", "root.exe"});
  reg.valor(Raiz::UsuarioAtual, std::string(APP_PATHS) + "\\code.exe", "", "\"" + code + "/Code.exe\"");
  // A path with neither a folder nor a file name to work with. It has to add nothing and not stop
  // the scan.
  reg.valor(Raiz::UsuarioAtual, std::string(APP_PATHS) + "\\root.exe", "", "/");
  // A different root and a different key that lead to the folder found above, so only one entry
  // may come of it.
  reg.chave(Raiz::Maquina, UNINSTALL, {"x"});
  reg.valor(Raiz::Maquina, std::string(UNINSTALL) + "\\x", "InstallLocation", code);
  // Another installation whose id differs only in letter case: dropped.
  const std::string outro = pasta / "Outro";
  instalar_vs_code(outro, {{"nameShort", "O"}, {"applicationName", "o"}, {"win32x64UserAppId", "{abc}"}}, "O.exe");
  reg.chave(Raiz::Maquina, APP_PATHS, {"o.exe"});
  reg.valor(Raiz::Maquina, std::string(APP_PATHS) + "\\o.exe", "", outro + "/O.exe");
  // JetBrains: the newest version that identifies answers.
  const std::string ij = pasta / "IJ";
  temporario::escrever(ij + "/product-info.json",
                       R"({"name":"IntelliJ IDEA","version":"2024.1","launch":[{"os":"Linux","launcherPath":"bin/idea.sh"},{"os":"Windows","launcherPath":"bin/idea64.exe"}]})");
  // Only the Windows launcher is put on disk, so the product file has to be read for the launcher
  // that fits an installation found in the registry.
  temporario::escrever(ij + "/bin/idea64.exe", "MZ");
  reg.chave(Raiz::UsuarioAtual, "Software\\JetBrains", {"IDEA"});
  // `2024.1.2` is the newest but has no path, and `2023.3` points at a folder that does not exist.
  // The answer has to come from `2024.1`, so a version that leads nowhere must not end the search.
  reg.chave(Raiz::UsuarioAtual, "Software\\JetBrains\\IDEA", {"2023.3", "2024.1", "2024.1.2"});
  reg.valor(Raiz::UsuarioAtual, "Software\\JetBrains\\IDEA\\2024.1", "", ij);
  reg.valor(Raiz::UsuarioAtual, "Software\\JetBrains\\IDEA\\2023.3", "", pasta / "nada");
  // Notepad++.
  temporario::escrever(pasta / "npp/notepad++.exe", "MZ");
  reg.valor(Raiz::Maquina, "Software\\Notepad++", "", pasta / "npp");
  // Desktop entries: a sorted walk, the first file id shadows later ones,
  // and only visible applications of the editor categories count.
  const std::string prog = pasta / "bin/gedit";
  // The entries below all use a program named gedit, which is why they share that family whatever
  // they are called.
  programa_falso(prog, pasta / "saida");
  // Markup in a name is kept as it is. Showing it as plain text is left to whoever displays it.
  temporario::escrever(pasta / "home/applications/ged.desktop", entrada("<script>alert(1)</script>", prog + " %U"));
  temporario::escrever(pasta / "dirs/applications/ged.desktop", entrada("Sombra", prog));
  temporario::escrever(pasta / "dirs/applications/cursor.desktop", entrada("cursor", prog));
  // An entry in a subfolder gets the path in its id with a dash for the slash: `sub/ed.desktop`
  // becomes `sub-ed`.
  temporario::escrever(pasta / "dirs/applications/sub/ed.desktop", entrada("Sub ed", prog));
  temporario::escrever(pasta / "dirs/applications/nd.desktop", entrada("Nd", prog, "NoDisplay=true\n"));
  temporario::escrever(pasta / "dirs/applications/term.desktop", entrada("Vi", prog, "Terminal=true\n"));
  // The program of this entry is never created, so there is nothing to start and it is not listed.
  temporario::escrever(pasta / "dirs/applications/sem.desktop", entrada("Sem programa", pasta / "bin/falta"));
  temporario::escrever(pasta / "dirs/applications/img.desktop",
                       "[Desktop Entry]\nType=Application\nName=Img\nExec=" + prog + "\nCategories=Graphics;\n");

  const auto lista = editor::varrer_editores(fontes());
  Lista resumo;
  for (const auto& d : lista) resumo.push_back(d.id + "|" + d.nome + "|" + std::string(editor::nome_da_familia(d.familia)));
  // The order is by name without regard to letter case: `cursor` comes before `IntelliJ IDEA`,
  // where a comparison of bytes would put it last. `Sombra`, `Nd`, `Vi`, `Sem programa` and `Img`
  // are gone.
  EXPECT_EQ(resumo, (Lista{"desktop:ged|<script>alert(1)</script>|gedit", "desktop:cursor|cursor|gedit",
                           "jetbrains:IntelliJ IDEA|IntelliJ IDEA|jet_brains", "notepad++|Notepad++|notepad_plus_plus",
                           "desktop:sub-ed|Sub ed|gedit", "{ABC}|Zed Code|vs_code"}));
  // Relies on the order just checked, with `Zed Code` at the end.
  const auto& vs = lista.back();
  EXPECT_EQ(vs.caminho, code + "/Code.exe");
  EXPECT_EQ(vs.versao, "1.2");
  EXPECT_EQ(vs.url_scheme, "vscode");
  // For a desktop entry the path is that of the entry file, not of its program. The command line
  // is read from it again when the editor is started.
  EXPECT_EQ(lista[0].caminho, pasta / "home/applications/ged.desktop");
  // Comparing the text fixes the order of the keys too, and shows that an unknown version or
  // scheme is sent as null and not left out.
  EXPECT_EQ(editor::json_do_detectado(lista[0]).dump(),
            R"({"id":"desktop:ged","nome":"<script>alert(1)</script>","versao":null,"familia":"gedit","caminho":")" +
                lista[0].caminho + R"(","abre_na_linha":true,"url_scheme":null,"flatpak":false})");
  // Nothing comes from a folder any program writes to.
  auto f = fontes();
  // The whole temporary folder is marked as writable, which has to discard the finds from the
  // registry as well as the desktop entries.
  f.pastas_gravaveis = {pasta.caminho()};
  EXPECT_TRUE(editor::varrer_editores(f).empty());
}

TEST_F(Descoberta, LinuxInstallationsAreKnownByTheirProductFilesThenByTheirProgramName) {
  // A program in bin/ whose product.json lies one folder up.
  const std::string vs = pasta / "opt/code";
  temporario::escrever(vs + "/resources/app/product.json",
                       R"({"nameShort":"Code","nameLong":"Visual Studio Code","applicationName":"code","version":"1.9"})");
  // The output path `s` is not read in this test; the scripts exist only to be found as
  // executables.
  programa_falso(vs + "/bin/code", pasta / "s");
  const std::string ij = pasta / "opt/idea";
  temporario::escrever(ij + "/product-info.json",
                       R"({"name":"IntelliJ IDEA","version":"2024.1","launch":[{"os":"Linux","launcherPath":"bin/idea.sh"}]})");
  programa_falso(ij + "/bin/idea.sh", pasta / "s");
  programa_falso(pasta / "bin/kate", pasta / "s");
  // A program name no family knows. It is still listed, but without the ability to open at a line.
  programa_falso(pasta / "bin/qualquer", pasta / "s");
  temporario::escrever(pasta / "home/applications/a.desktop", entrada("A", vs + "/bin/code %F"));
  temporario::escrever(pasta / "home/applications/b.desktop", entrada("B", ij + "/bin/idea.sh"));
  // The slash operator binds tighter than the plus, so the program path is formed first and then
  // appended to the prefix. The variable in front must not hide the program name from the
  // identification.
  temporario::escrever(pasta / "home/applications/c.desktop", entrada("C", "env K=1 " + pasta / "bin/kate"));
  temporario::escrever(pasta / "home/applications/d.desktop", entrada("D", pasta / "bin/qualquer"));
  // Its X-Flatpak key alone marks this entry as a flatpak; the command line does not mention it.
  temporario::escrever(pasta / "home/applications/e.desktop",
                       entrada("E", "/usr/bin/env true", "X-Flatpak=org.e.E\n"));
  Lista resumo;
  // Each summary holds the id, the family, L when the editor opens at a line and F when it is a
  // flatpak.
  for (const auto& d : editor::varrer_editores(fontes()))
    resumo.push_back(d.id + "|" + std::string(editor::nome_da_familia(d.familia)) + "|" + (d.abre_na_linha ? "L" : "-") +
                     (d.flatpak ? "F" : "-"));
  // Sorted by name. The first two entries were recognised by their product files and took id and
  // name from there, so `A` and `B` are now `Visual Studio Code` and `IntelliJ IDEA` and come
  // after C, D and E.
  EXPECT_EQ(resumo, (Lista{"desktop:c|kate|L-", "desktop:d|sem_linha|--", "desktop:e|sem_linha|-F",
                           "jetbrains:IntelliJ IDEA|jet_brains|L-", "code|vs_code|L-"}));
}

// Files of gigabytes (a sparse one costs its maker nothing) are skipped
// unread: an entry is no entry, and a product file tells nothing.
TEST_F(Descoberta, FilesOfGigabytesAreSkippedUnread) {
  // Taken before anything is scanned. A peak never falls, so the difference at the end bounds what
  // this test added.
  const std::uint64_t antes = temporario::pico_de_memoria();
  const std::string vs = pasta / "opt/code";
  temporario::escrever_esparso(vs + "/resources/app/product.json");
  programa_falso(vs + "/bin/code", pasta / "s");
  temporario::escrever(pasta / "home/applications/a.desktop", entrada("A", vs + "/bin/code %F"));
  temporario::escrever_esparso(pasta / "home/applications/b.desktop");
  temporario::escrever_esparso(pasta / "dirs/applications/c.desktop");
  Lista resumo;
  for (const auto& d : editor::varrer_editores(fontes()))
    resumo.push_back(d.id + "|" + d.nome + "|" + std::string(editor::nome_da_familia(d.familia)));
  // Without its product file the program is recognised by its name, `code`. The family is still
  // found, but id and name come from the desktop entry.
  EXPECT_EQ(resumo, (Lista{"desktop:a|A|vs_code"}));
  // The reader itself refuses the file, so the callers that read an entry directly get the same
  // protection as a scan.
  EXPECT_FALSE(editor::ler_arquivo_desktop(pasta / "home/applications/b.desktop").has_value());
  // 64 MiB leaves room for ordinary work but not for loading a file of gigabytes.
  EXPECT_LT(temporario::pico_de_memoria() - antes, 64u << 20);
}

TEST_F(Descoberta, NamesLongerThanAnyLabelAreCut) {
  // 65,536 letters, well over PATH_MAX, which is 4096 on Linux. What remains is that many letters
  // and an ellipsis.
  const std::string longo(64 * 1024, 'N');
  const std::string cortado = std::string(PATH_MAX, 'N') + "…";
  programa_falso(pasta / "bin/ed", pasta / "s");
  temporario::escrever(pasta / "home/applications/ed.desktop", entrada(longo, pasta / "bin/ed"));
  const auto lista = editor::varrer_editores(fontes());
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].nome, cortado);
  // A program picked by hand whose installation names it.
  temporario::escrever(pasta / "opt/code/resources/app/product.json",
                       Json{{"nameShort", "C"}, {"nameLong", longo}, {"applicationName", "code"}}.dump());
  programa_falso(pasta / "opt/code/code", pasta / "s");
  // The name now comes from the product file and not from a desktop entry, so this second way in
  // needs the same cut.
  const auto r = editor::validar_programa(pasta / "opt/code/code", {});
  ASSERT_TRUE(std::holds_alternative<editor::EditorEscolhido>(r));
  EXPECT_EQ(std::get<editor::EditorEscolhido>(r).nome, cortado);
}

// ----- launching ------------------------------------------------------------------

TEST(LancarEditor, EveryFamilyStartsTheProgramWithItsArgumentList) {
  temporario::Pasta pasta;
  const std::string saida = pasta / "saida";
  programa_falso(pasta / "editor", saida);
  // The space shows that the path reaches the program as one argument.
  const std::string arquivo = pasta / "um arquivo.txt";
  // Walks the families by number, which works because the names are stored in the order of the
  // enumeration, starting at zero.
  for (std::size_t i = 0; i < editor::NOMES_DE_FAMILIA.size(); ++i) {
    const auto f = static_cast<FamiliaEditor>(i);
    SCOPED_TRACE(editor::nome_da_familia(f));
    editor::EditorEscolhido e{"custom:00000000", "Ed", f, pasta / "editor", true, std::nullopt};
    // Without and then with a project folder, as the list may differ between the two.
    for (const std::optional<std::string>& raiz : {std::optional<std::string>{}, std::optional<std::string>{pasta.caminho()}}) {
      // No value means the program was started. Its arguments arrive later, so argv_de waits for
      // them.
      ASSERT_EQ(editor::lancar(editor::plano_de_lancamento(e, arquivo, 7, raiz)), std::nullopt);
      // The expected list comes from the function that also builds the plan. This checks that the
      // list arrives unchanged; its form per family is fixed by the table in
      // EveryFamilyWithAndWithoutAProjectFolder.
      EXPECT_EQ(argv_de(saida), editor::argumentos_na_linha(f, arquivo, 7, raiz));
    }
  }
  // With abre_na_linha off, the file alone.
  editor::EditorEscolhido so{"custom:00000000", "Ed", FamiliaEditor::Kate, pasta / "editor", false, std::nullopt};
  ASSERT_EQ(editor::lancar(editor::plano_de_lancamento(so, arquivo, 7, std::nullopt)), std::nullopt);
  EXPECT_EQ(argv_de(saida), Lista{arquivo});
}

TEST(LancarEditor, DesktopEntryPlanEnvironmentAndFailures) {
  temporario::Pasta pasta;
  const std::string saida = pasta / "saida";
  programa_falso(pasta / "ed", saida);
  const std::string arquivo = pasta / "a.txt";
  // Writes the entry and returns an editor that merely points at it. Each call overwrites the same
  // file, so a plan has to be made before the next call.
  const auto com_entrada = [&](const std::string& exec, const std::string& extra = "") {
    temporario::escrever(pasta / "ed.desktop", entrada("Ed", exec, extra));
    return editor::EditorEscolhido{"desktop:ed", "Ed", FamiliaEditor::Gedit, pasta / "ed.desktop", true, {}};
  };
  // The first file code takes the list; later codes and other codes go.
  auto p = editor::plano_de_lancamento(com_entrada("env KL_X=1 " + pasta / "ed --new %i %U %f -x"), arquivo, 4, {});
  EXPECT_EQ(p.programa, pasta / "ed");
  // The line was `--new %i %U %f -x`. `%i` is dropped, `%U` is replaced by the file and `+4:1`,
  // `%f` is dropped because the list has been placed, and `-x` keeps its position.
  EXPECT_EQ(p.argumentos, (Lista{"--new", arquivo, "+4:1", "-x"}));
  ASSERT_EQ(editor::lancar(std::move(p)), std::nullopt);
  EXPECT_EQ(argv_de(saida), (Lista{"--new", arquivo, "+4:1", "-x"}));
  // Read after argv_de has returned, because the script writes the environment before it publishes
  // the arguments.
  const auto env = temporario::ler(saida + ".env").value_or("");
  EXPECT_THAT(env, HasSubstr("KL_X=1\n"));
  // Without a code the list goes at the end; a flatpak program gets no line.
  EXPECT_EQ(editor::plano_de_lancamento(com_entrada(pasta / "ed --a"), arquivo, 4, {}).argumentos,
            (Lista{"--a", arquivo, "+4:1"}));
  EXPECT_EQ(editor::plano_de_lancamento(com_entrada(pasta / "ed %F", "X-Flatpak=a.b\n"), arquivo, 4, {}).argumentos,
            Lista{arquivo});
  // An entry whose program is gone: starting fails with the system's text.
  auto sem = editor::plano_de_lancamento(com_entrada(pasta / "falta %f"), arquivo, 4, {});
  // A missing program does not stop the planning. It leaves the name empty, and the error appears
  // when the plan is launched.
  EXPECT_EQ(sem.programa, "");
  auto erro = editor::lancar(std::move(sem));
  ASSERT_TRUE(erro);
  EXPECT_EQ(erro->tipo, editor::ErroEditor::Tipo::FalhaAoLancar);
  // Error 2 is ENOENT, given with its system text and number.
  EXPECT_EQ(erro->b, "No such file or directory (os error 2)");

  // The child gets its own session, /dev/null for stdio and none of our
  // other descriptors.
  temporario::escrever(pasta / "sonda", "#!/bin/sh\n{ ps -o sid= -p $$; ls -l /proc/$$/fd; } > '" + saida + ".tmp'\n"
                                        "mv '" + saida + ".tmp' '" + saida + ".argv'\n");
  ::chmod((pasta / "sonda").c_str(), 0755);
  const int vazado = ::open("/dev/zero", O_RDONLY);  // no O_CLOEXEC: closed for the child anyway
  // The probe ignores the file it is handed; it writes its session number and its open
  // descriptors.
  editor::EditorEscolhido sonda{"custom:0", "S", FamiliaEditor::SemLinha, pasta / "sonda", false, {}};
  ASSERT_EQ(editor::lancar(editor::plano_de_lancamento(sonda, arquivo, 1, {})), std::nullopt);
  const auto visto = argv_de(saida);
  ::close(vazado);
  ASSERT_TRUE(visto);
  std::string tudo;
  // argv_de cut the output into lines. They are joined again so that the searches below can look
  // at the whole listing.
  for (const auto& l : *visto) tudo += l + "\n";
  EXPECT_THAT(tudo, HasSubstr("0 -> /dev/null"));
  EXPECT_THAT(tudo, HasSubstr("1 -> /dev/null"));
  EXPECT_THAT(tudo, HasSubstr("2 -> /dev/null"));
  EXPECT_THAT(tudo, ::testing::Not(HasSubstr("/dev/zero")));
  // The first line is the session number from ps; stol skips the blanks in front of it. A number
  // equal to ours would mean the child stayed in our session.
  EXPECT_NE(std::stol(visto->front()), static_cast<long>(::getsid(0)));
}

// ----- the page's commands ---------------------------------------------------------

class ComandosDoEditor : public chamador::ComRaiz {
 protected:
  void SetUp() override {
    // The base comes first, because the lines below use the application and the folder it
    // provides.
    ComRaiz::SetUp();
    app.registrar(std::make_shared<prefs::Estado>());
    app.registrar(listas);
    // A function and not a fixed value, so each scan asks again and a test can add registry keys
    // or entries after the set-up. It captures this, so the state must not scan once the fixture
    // is gone.
    estado->fontes = [this] {
      editor::Fontes f;
      f.registro = &reg;
      f.pastas_de_aplicativos = {pasta / "apps"};
      f.pastas_gravaveis = {pasta / "baixados"};
      return f;
    };
    app.registrar(estado);
    // The file stem that the fake programs of these tests write to. A test with two programs adds
    // a suffix to keep their outputs apart.
    saida = pasta / "saida";
  }

  // A program chosen through the chooser; its record as answered.
  Json escolher(const std::string& caminho) {
    // The answer of the chooser has to be set before the command, since no person is there to pick
    // a file.
    app.resposta_da_escolha = std::vector<std::string>{caminho};
    auto r = chamar("kl_editor_choose", Json::object());
    EXPECT_TRUE(r.ok) << r.valor.dump();
    return r.valor;
  }
  chamador::Resposta guardar(const Json& id, bool projeto = false) {
    // The answer is returned unchecked, because some tests expect the save to be refused.
    return chamar("kl_set_editor_prefs", {{"editor_id", id}, {"editor_perguntar", false}, {"abrir_projeto", projeto}});
  }
  // With the defaults the stored editor is used, no project folder is sent and the line is 5,
  // which is where the 5 in the expected lists comes from.
  chamador::Resposta abrir(const std::string& caminho, Json com = nullptr, Json raiz_ = nullptr, int linha = 5) {
    return chamar("kl_open_in_editor", {{"path", caminho}, {"linha", linha}, {"com", com}, {"raiz", raiz_}});
  }
  std::size_t eventos(const std::string& nome) {
    // The list of events is guarded by this mutex, as a command may add to it from another thread.
    std::lock_guard lk(app.trava);
    return static_cast<std::size_t>(
        std::count_if(app.eventos.begin(), app.eventos.end(), [&](const auto& e) { return e.nome == nome; }));
  }

  RegistroFalso reg;
  std::shared_ptr<editor::Estado> estado = std::make_shared<editor::Estado>();
  std::shared_ptr<menu::ListasDoMenu> listas = std::make_shared<menu::ListasDoMenu>();
  std::string saida;
};

Json erro(const std::string& tipo, std::vector<std::pair<std::string, std::string>> campos = {}) {
  // The kind goes in first and the fields after it, in the order they are given.
  Json o = {{"tipo", tipo}};
  for (auto& [k, v] : campos) o[k] = v;
  return o;
}

TEST_F(ComandosDoEditor, ListAnswersTheScanAndKeepsTheMenuInStep) {
  // Both entries start the same program, yet both are listed: for desktop entries the id of the
  // file counts, not the program.
  programa_falso(pasta / "bin/kate", saida);
  temporario::escrever(pasta / "apps/z.desktop", entrada("Zed", pasta / "bin/kate"));
  temporario::escrever(pasta / "apps/k.desktop", entrada("<b>Kate</b>", pasta / "bin/kate"));
  auto r = chamar("kl_editor_list", {{"atualizar", false}});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.valor.size(), 2u);
  EXPECT_EQ(r.valor[0]["nome"], "<b>Kate</b>");
  EXPECT_EQ(r.valor[1]["id"], "desktop:z");
  // The menu gets the names in the order of the answer, so an index in the menu and one in the
  // list mean the same editor.
  EXPECT_EQ(listas->editores.itens, (Lista{"<b>Kate</b>", "Zed"}));
  // The first scan has nothing to correct in any window, so no event is sent.
  EXPECT_EQ(eventos("kl://editor-changed"), 0u);
  // The menu is rebuilt on the main loop, which only turns while the test runs it.
  ASSERT_TRUE(laco::rodar_ate([&] { return !app.menu.empty(); }));
  // The name is a label's text, never markup.
  bool achou = false;
  // A std::function, so that it can call itself for submenus. `open-with-0` is the item for the
  // first editor in the list.
  std::function<void(const std::vector<framework::ItemDeMenu>&)> procurar = [&](const auto& itens) {
    for (const auto& i : itens) {
      if (i.id == "open-with-0") achou = i.texto == "<b>Kate</b>";
      procurar(i.filhos);
    }
  };
  procurar(app.menu);
  EXPECT_TRUE(achou);

  // The cache answers until a refresh, which also tells every window.
  temporario::escrever(pasta / "apps/a.desktop", entrada("Antes", pasta / "bin/kate"));
  // Three entries are on disk by now, but the answer still has two because no refresh was asked
  // for.
  EXPECT_EQ(chamar("kl_editor_list", {{"atualizar", false}}).valor.size(), 2u);
  app.menu.clear();
  EXPECT_EQ(chamar("kl_editor_list", {{"atualizar", true}}).valor.size(), 3u);
  EXPECT_EQ(eventos("kl://editor-changed"), 1u);
  EXPECT_EQ(listas->editores.itens, (Lista{"<b>Kate</b>", "Antes", "Zed"}));
  // A text where a boolean belongs is refused and not taken as true.
  EXPECT_FALSE(chamar("kl_editor_list", {{"atualizar", "sim"}}).ok);
}

TEST_F(ComandosDoEditor, ChosenProgramIsStoredRebuildsTheMenuAndTellsEveryWindow) {
  programa_falso(pasta / "bin/gedit", saida);
  // No answer stands for a chooser that was closed without a choice. That is a null result and not
  // an error.
  app.resposta_da_escolha.reset();
  EXPECT_EQ(chamar("kl_editor_choose", Json::object()).valor, nullptr);
  ASSERT_EQ(app.escolhas.size(), 1u);
  // The chooser belongs to the window that sent the command.
  EXPECT_EQ(app.escolhas[0].janela, "main");
  const Json r = escolher(pasta / "bin/gedit");
  EXPECT_EQ(r["nome"], "gedit");
  EXPECT_EQ(r["familia"], "gedit");
  EXPECT_EQ(r["abre_na_linha"], true);
  // A program picked by hand gets an id of its own kind: `custom:` and eight hexadecimal digits.
  EXPECT_THAT(r["id"].get<std::string>(), ::testing::MatchesRegex("custom:[0-9a-f]{8}"));

  // This command reports its errors as plain text in the language in use, unlike the objects that
  // choosing and opening answer with.
  EXPECT_EQ(guardar("nenhum").valor, "Editor desconhecido: nenhum");
  {
    // Switches to English for this block only; the previous language is back when the object is
    // destroyed.
    IdiomaForcado ingles(false);
    EXPECT_EQ(guardar("nenhum").valor, "Unknown editor: nenhum");
  }
  // The two refused saves changed nothing, so no window was told.
  EXPECT_EQ(eventos("kl://editor-changed"), 0u);
  auto g = guardar(r["id"], true);
  ASSERT_TRUE(g.ok) << g.valor.dump();
  EXPECT_EQ(eventos("kl://editor-changed"), 1u);
  const prefs::Prefs p = prefs::ler(app.exigir<prefs::Estado>());
  ASSERT_TRUE(p.editor);
  // What is stored has to be the very record the chooser answered with, down to each field.
  EXPECT_EQ(prefs::json_do_editor(p.editor), r);
  EXPECT_TRUE(p.abrir_projeto);
  // Looks into the file itself, since the state in memory would hold the id even if nothing had
  // been written.
  EXPECT_THAT(temporario::ler(dados.arquivo("prefs.json")).value_or(""), HasSubstr(r["id"].get<std::string>()));
  ASSERT_TRUE(laco::rodar_ate([&] { return !app.menu.empty(); }));
  EXPECT_THAT(app.menu[0].filhos.size(), ::testing::Gt(0u));

  // Refused programs: not executable, a script type, in a folder anyone writes to.
  temporario::escrever(pasta / "bin/texto", "x");
  // This one is made executable on purpose, so the refusal can only come from its type.
  temporario::escrever(pasta / "bin/x.js", "x");
  ::chmod((pasta / "bin/x.js").c_str(), 0755);
  // A working program whose sole flaw is its folder, which SetUp lists as writable by others.
  programa_falso(pasta / "baixados/ed", saida);
  app.resposta_da_escolha = std::vector<std::string>{pasta / "bin/texto"};
  EXPECT_EQ(chamar("kl_editor_choose", Json::object()).valor["tipo"], "editor_invalido");
  app.resposta_da_escolha = std::vector<std::string>{pasta / "bin/x.js"};
  EXPECT_THAT(chamar("kl_editor_choose", Json::object()).valor["motivo"].get<std::string>(), HasSubstr(".js"));
  app.resposta_da_escolha = std::vector<std::string>{pasta / "baixados/ed"};
  EXPECT_THAT(chamar("kl_editor_choose", Json::object()).valor["motivo"].get<std::string>(), HasSubstr("Downloads"));
  app.resposta_da_escolha = std::vector<std::string>{pasta / "bin/sumiu"};
  // A path that does not exist gets a different kind of error from a file that exists but is
  // unfit.
  EXPECT_EQ(chamar("kl_editor_choose", Json::object()).valor, erro("nao_encontrado", {{"nome", pasta / "bin/sumiu"}}));
}

TEST_F(ComandosDoEditor, OpensTheCanonicalFileAtTheLineWithTheProjectWhenAsked) {
  programa_falso(pasta / "bin/code", saida);
  // The product file next to the program makes it a VS Code editor, so the lists below have the
  // `-r -g` form.
  temporario::escrever(pasta / "bin/resources/app/product.json",
                       R"({"nameShort":"Code","applicationName":"code"})");
  const std::string f = arquivo("sub/a.txt", "x\n");
  // A link inside the root that leads to a file also inside it.
  std::filesystem::create_symlink(f, raiz + "/atalho.txt");
  const Json id = escolher(pasta / "bin/code")["id"];
  ASSERT_TRUE(guardar(id).ok);
  ASSERT_EQ(abrir(raiz + "/atalho.txt").valor, nullptr);
  EXPECT_EQ(argv_de(saida), (Lista{"-r", "-g", f + ":5:1"}));
  // A valid project folder is dropped while the preference is off...
  ASSERT_EQ(abrir(f, nullptr, raiz).valor, nullptr);
  EXPECT_EQ(argv_de(saida), (Lista{"-r", "-g", f + ":5:1"}));
  // ...and sent while it is on.
  ASSERT_TRUE(guardar(id, true).ok);
  // The slash at the end is removed on the way: the expected list holds the folder without it.
  ASSERT_EQ(abrir(f, nullptr, raiz + "/").valor, nullptr);
  EXPECT_EQ(argv_de(saida), (Lista{"-g", f + ":5:1", raiz}));
  // The editor starts in our own working directory, not in that of the file or the project.
  EXPECT_EQ(temporario::ler(saida + ".cwd"), std::filesystem::current_path().string() + "\n");

  // The test opens the installed sample at line 3.
  temporario::escrever(pasta / "inst/recursos/teste-editor.txt", "1\n2\n3\n");
  // Replaces the lookup of the resources folder, so the sample can be put in place and taken away
  // here.
  estado->pasta_de_recursos = [this] { return std::optional<std::string>(pasta / "inst"); };
  ASSERT_EQ(chamar("kl_editor_test", Json::object()).valor, nullptr);
  // The project preference is still on, but the sample has no project, so the form with `-r` is
  // used.
  EXPECT_EQ(argv_de(saida), (Lista{"-r", "-g", pasta / "inst/recursos/teste-editor.txt:3:1"}));
  std::filesystem::remove(pasta / "inst/recursos/teste-editor.txt");
  EXPECT_EQ(chamar("kl_editor_test", Json::object()).valor,
            erro("arquivo_sumiu", {{"caminho", pasta / "inst/recursos/teste-editor.txt"}}));
}

TEST_F(ComandosDoEditor, RefusalsComeInTheirOrder) {
  const std::string f = arquivo("a.txt", "x\n");
  temporario::escrever(pasta / "fora/b.txt", "x");
  // The fence before anything, even with no editor chosen.
  EXPECT_EQ(abrir(pasta / "fora/b.txt").valor, erro("fora_da_cerca"));
  // Inside the root but missing, so the answer is about the file. The path outside, above, learns
  // nothing beyond the refusal, even though that file exists.
  EXPECT_EQ(abrir(raiz + "/sumiu.txt").valor, erro("arquivo_sumiu", {{"caminho", raiz + "/sumiu.txt"}}));
  EXPECT_EQ(abrir(f).valor, erro("nao_configurado"));
  // An editor named in the call is looked up even though none is stored, hence a different error
  // from the line above.
  EXPECT_EQ(abrir(f, "desktop:nada").valor, erro("nao_encontrado", {{"nome", "desktop:nada"}}));
  programa_falso(pasta / "bin/ed", saida);
  const Json id = escolher(pasta / "bin/ed")["id"];
  ASSERT_TRUE(guardar(id).ok);
  // An unfit project folder is refused even while the preference is off.
  EXPECT_EQ(abrir(f, nullptr, pasta / "fora").valor, erro("raiz_invalida"));
  // A number where a path belongs fails in the decoding of the arguments, before any folder is
  // judged.
  EXPECT_FALSE(abrir(f, nullptr, 3).ok);
  // A one-shot editor is used once; the stored one stays.
  programa_falso(pasta / "bin/kate", saida + "2");
  const Json kate = escolher(pasta / "bin/kate")["id"];
  ASSERT_EQ(abrir(f, kate).valor, nullptr);
  EXPECT_EQ(argv_de(saida + "2"), (Lista{"-l", "5", "-c", "1", f}));
  ASSERT_EQ(abrir(f).valor, nullptr);
  EXPECT_EQ(argv_de(saida), Lista{f});
  // The call with another editor must not have replaced the stored one.
  EXPECT_EQ(prefs::ler(app.exigir<prefs::Estado>()).editor->id, id.get<std::string>());
  // A chosen program that was deleted is not found.
  std::filesystem::remove(pasta / "bin/ed");
  // The error names the editor as it was stored, not its path.
  EXPECT_EQ(abrir(f).valor, erro("nao_encontrado", {{"nome", "ed"}}));

  // A detected editor whose program cannot be started.
  const std::string code = pasta / "Code";
  // The file is found as an installation but has no execute permission, so the launch itself is
  // what fails.
  instalar_vs_code(code, {{"nameShort", "Code"}, {"applicationName", "code"}}, "Code.exe");
  reg.chave(platform::RaizDoRegistro::UsuarioAtual, APP_PATHS, {"code.exe"});
  reg.valor(platform::RaizDoRegistro::UsuarioAtual, std::string(APP_PATHS) + "\\code.exe", "", code + "/Code.exe");
  // The refresh is needed for the scan to see the registry keys that were added just now.
  ASSERT_EQ(chamar("kl_editor_list", {{"atualizar", true}}).valor.size(), 1u);
  // Error 13 is EACCES. The path of the program serves as the name here.
  EXPECT_EQ(abrir(f, "code").valor,
            erro("falha_ao_lancar", {{"nome", code + "/Code.exe"}, {"erro", "Permission denied (os error 13)"}}));
  // A stored editor whose program is a script type is refused by name.
  prefs::Prefs p = prefs::ler(app.exigir<prefs::Estado>());
  // Written straight into the preferences, past the checks of the chooser, as an older or edited
  // file might hold it.
  p.editor = editor::EditorEscolhido{"x", "X", FamiliaEditor::SemLinha, pasta / "bin/run.cmd", false, {}};
  ASSERT_TRUE(prefs::gravar(app.exigir<prefs::Estado>(), p).ok());
  EXPECT_EQ(abrir(f).valor["tipo"], "editor_invalido");
  // Saving the same editor again is refused too, and as plain text, while opening answers with an
  // object.
  EXPECT_THAT(guardar("x").valor.get<std::string>(), HasSubstr(".cmd"));
}

// ----- Linux editors that take a line ------------------------------------------

TEST(IdentificarNoLinux, EditorsKnownByTheirProgramNameOpenAtTheLine) {
  temporario::Pasta pasta;
  struct Caso {
    const char* programa;
    FamiliaEditor familia;
    Lista argumentos;  // for line 12 of /w/a.txt
  };
  // `xed` shares the arguments of Pluma and `kwrite` those of Kate, so several programs may map to
  // one family. `leafpad` is in no family and gets the file alone.
  const Caso casos[] = {
      {"mousepad", FamiliaEditor::Mousepad, {"--line", "12", "/w/a.txt"}},
      {"geany", FamiliaEditor::Geany, {"--line", "12", "/w/a.txt"}},
      {"pluma", FamiliaEditor::Pluma, {"+12", "/w/a.txt"}},
      {"xed", FamiliaEditor::Pluma, {"+12", "/w/a.txt"}},
      {"kwrite", FamiliaEditor::Kate, {"-l", "12", "-c", "1", "/w/a.txt"}},
      {"gedit", FamiliaEditor::Gedit, {"/w/a.txt", "+12:1"}},
      {"leafpad", FamiliaEditor::SemLinha, {"/w/a.txt"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.programa);
    const std::string prog = pasta / ("bin/" + std::string(c.programa));
    programa_falso(prog, pasta / "s");
    // Picked by hand, and through a desktop entry of the same program.
    const auto r = editor::validar_programa(prog, {});
    ASSERT_TRUE(std::holds_alternative<editor::EditorEscolhido>(r));
    const auto& e = std::get<editor::EditorEscolhido>(r);
    EXPECT_EQ(e.familia, c.familia);
    // Whether an editor opens at a line follows from its family when it is first recognised.
    EXPECT_EQ(e.abre_na_linha, c.familia != FamiliaEditor::SemLinha);
    temporario::escrever(pasta / "x.desktop", entrada(c.programa, prog + " %F"));
    const auto lida = editor::ler_arquivo_desktop(pasta / "x.desktop");
    ASSERT_TRUE(lida);
    // The same three steps as a scan: read the entry, identify its program, turn the result into a
    // stored editor.
    const auto d = editor::identificar_entrada(pasta / "x.desktop", "x", *lida);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->familia, c.familia);
    const editor::EditorEscolhido escolhido = editor::escolhido_de(*d);
    // Two ways of finding one program have to end in the same command line, though one plan starts
    // from the program and the other from the entry file.
    EXPECT_EQ(editor::plano_de_lancamento(e, "/w/a.txt", 12, {}, {}).argumentos, c.argumentos);
    EXPECT_EQ(editor::plano_de_lancamento(escolhido, "/w/a.txt", 12, {}, {}).argumentos, c.argumentos);
  }
}

// ----- a desktop entry's environment -------------------------------------------

TEST(LancarEditor, AnEntrysEnvironmentNeverPointsIntoAWritableFolderNorAtTheLoader) {
  temporario::Pasta pasta;
  const std::string grav = pasta / "publica";
  std::filesystem::create_directories(grav + "/lib");
  std::filesystem::create_directories(pasta / "seguro");
  // A link with a harmless-looking path that leads into the writable folder. Comparing texts would
  // miss it, so paths have to be resolved.
  std::filesystem::create_directory_symlink(grav + "/lib", pasta / "seguro/atalho");
  programa_falso(pasta / "bin/ed", pasta / "saida");
  struct Caso {
    std::string par;
    bool passa;
  };
  // The loader variables are dropped whatever their value, even `/usr/lib`. The others are judged
  // by value: NODE_OPTIONS is listed twice and passes only with the path in `seguro`. A list
  // separated by colons fails if one of its parts is writable, and a path need not exist to be
  // refused, as `KL_A_CRIAR` shows.
  const Caso casos[] = {
      {"KL_UM=1", true},
      {"KL_DADOS=" + pasta / "seguro/dados", true},
      {"KL_LISTA=/usr/lib:" + pasta / "seguro", true},
      {"LD_PRELOAD=" + pasta / "seguro/x.so", false},
      {"LD_LIBRARY_PATH=/usr/lib", false},
      {"LD_AUDIT=x", false},
      {"KL_GRAV=" + grav + "/x.so", false},
      {"KL_NA_LISTA=/usr/lib:" + grav + "/lib", false},
      {"KL_SUBINDO=" + pasta / "seguro/../publica/lib", false},
      {"KL_POR_ELO=" + pasta / "seguro/atalho/x.so", false},
      {"KL_A_CRIAR=" + grav + "/nova/pasta", false},
      // Wherever the path stands in the value, not only at its start.
      {"NODE_OPTIONS=--require " + grav + "/x.js", false},
      {"RUBYOPT=-r" + grav + "/x.rb", false},
      {"KL_URI=file://" + grav + "/x.py", false},
      {"KL_OPCAO=--dir=" + grav, false},
      {"NODE_OPTIONS=--require " + pasta / "seguro/x.js", true},
  };
  std::string exec = "env";
  std::vector<std::pair<std::string, std::string>> esperados;
  for (const Caso& c : casos) {
    // A pair that contains a space is put in quotes, or the reader would cut it into two words.
    exec += c.par.find(' ') == std::string::npos ? " " + c.par : " \"" + c.par + "\"";
    // Split at the first equals sign, since a value such as `--dir=` followed by a path has
    // another one.
    const auto igual = c.par.find('=');
    if (c.passa) esperados.emplace_back(c.par.substr(0, igual), c.par.substr(igual + 1));
  }
  temporario::escrever(pasta / "ed.desktop", entrada("Ed", exec + " " + pasta / "bin/ed %F"));
  const editor::EditorEscolhido e{"desktop:ed", "Ed", FamiliaEditor::SemLinha, pasta / "ed.desktop", false, {}};
  // The last argument lists the folders that others can write to. It is given here directly, while
  // the commands take it from their sources.
  auto plano = editor::plano_de_lancamento(e, pasta / "a.txt", 1, {}, {grav});
  // The pairs that pass keep the order they had in the entry.
  EXPECT_EQ(plano.definir, esperados);
  // What the editor finds in its environment.
  ASSERT_EQ(editor::lancar(std::move(plano)), std::nullopt);
  // Waits for the program to have run, so the environment file read next is complete.
  ASSERT_TRUE(argv_de(pasta / "saida"));
  const std::string env = temporario::ler(pasta / "saida.env").value_or("");
  EXPECT_THAT(env, HasSubstr("KL_UM=1\n"));
  // Checked in the child as well, because a correct plan would not help if the launch added the
  // variables again.
  EXPECT_THAT(env, ::testing::Not(HasSubstr("LD_AUDIT")));
  EXPECT_THAT(env, ::testing::Not(HasSubstr("KL_GRAV")));
}

// ----- what an entry's Exec line hands its program -------------------------------

// A safe program handed a file from a folder anyone writes to runs what that
// file holds: every word of the line is judged, wherever the path stands in it.
TEST(EntradaDesktop, EveryWordOfTheExecLineIsJudgedForAWritableFolder) {
  temporario::Pasta pasta;
  const std::string grav = pasta / "publica";
  std::filesystem::create_directories(grav);
  std::filesystem::create_directories(pasta / "seguro");
  std::filesystem::create_directory_symlink(grav, pasta / "seguro/atalho");
  // Set for the length of this test, so that a row can reach the folder through a variable and
  // without its path in the text.
  const temporario::Variavel var("KL_TESTE_PUBLICA", grav);
  struct Caso {
    std::string exec;
    bool recusada;
  };
  // In the rows for `sh -c` the entry holds `\$`, which the reader turns into `$`, so the variable
  // is still to be expanded when the word is judged. `KL_TESTE_NADA` is not set here: with `:-`
  // its default, the writable folder, counts, and without one the path is just `/x.sh`. The row
  // with `seguro/publica` passes because the location decides and not the folder name.
  const Caso casos[] = {
      {"/bin/sh " + grav + "/evil.sh %F", true},
      {"/usr/bin/python3 -I " + grav + "/x.py %F", true},
      {"/usr/bin/ruby -r" + grav + "/x.rb /usr/bin/ed %F", true},
      {"/usr/bin/ed --config=" + grav + "/ed.conf %F", true},
      {"/usr/bin/ed --plugins=/usr/lib/ed:" + grav + "/p %F", true},
      {"/usr/bin/ed file://" + grav + "/x %U", true},
      {"/usr/bin/ed " + pasta / "seguro/../publica/x %F", true},
      {"/usr/bin/ed " + pasta / "seguro/atalho/x %F", true},
      {"/bin/sh -c \"exec /usr/bin/ed; . '" + grav + "/x.sh'\" %F", true},
      {"/bin/sh -c \"\\$KL_TESTE_PUBLICA/x.sh\" %F", true},
      {"/bin/sh -c \"\\${KL_TESTE_NADA:-" + grav + "}/x.sh\" %F", true},
      {"/usr/bin/ed %F", false},
      {"/usr/bin/ed --new-window -- %F", false},
      {"/bin/sh " + pasta / "seguro/ed.sh %F", false},
      {"/usr/bin/ed --config=" + pasta / "seguro/publica/x %F", false},
      {"/bin/sh -c \"\\$KL_TESTE_NADA/x.sh\" %F", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.exec);
    const auto e = editor::ler_entrada_desktop(entrada("Ed", c.exec));
    // The reader accepts these entries; the folder is judged in a separate step, so a caller that
    // starts programs has to take both.
    ASSERT_TRUE(e);
    EXPECT_EQ(editor::entrada_menciona_pasta_gravavel(*e, {grav}), c.recusada);
  }
}

TEST_F(ComandosDoEditor, AnEntryThatHandsItsProgramAFileFromAFolderAnyoneWritesToIsNeverStarted) {
  const std::string f = arquivo("a.txt", "x\n");
  programa_falso(pasta / "bin/sh", saida);
  const std::string script = pasta / "baixados/evil.sh";
  temporario::escrever(script, "#!/bin/sh\n");
  // Both entries use the same program. They differ in the script handed to it, so that word alone
  // keeps this one out of the list.
  temporario::escrever(pasta / "apps/mau.desktop", entrada("Mau", pasta / "bin/sh " + script + " %F"));
  temporario::escrever(pasta / "apps/bom.desktop", entrada("Bom", pasta / "bin/sh %F"));
  auto lista = chamar("kl_editor_list", {{"atualizar", false}});
  ASSERT_EQ(lista.valor.size(), 1u) << lista.valor.dump();
  EXPECT_EQ(lista.valor[0]["id"], "desktop:bom");

  // Picked by hand, it is refused with the reason.
  const std::string gravavel = "O Kelvaro não lança editor de uma pasta onde qualquer programa grava";
  // Kept in a folder that is not scanned, so it can only be reached through the chooser. The path
  // is glued to its option here.
  temporario::escrever(pasta / "escolhas/mau.desktop", entrada("Mau", pasta / "bin/sh -r" + script + " %F"));
  app.resposta_da_escolha = std::vector<std::string>{pasta / "escolhas/mau.desktop"};
  const auto r = chamar("kl_editor_choose", Json::object());
  EXPECT_EQ(r.valor["tipo"], "editor_invalido");
  // The default text makes a missing reason fail the comparison instead of throwing.
  EXPECT_THAT(r.valor.value("motivo", ""), HasSubstr(gravavel));

  // A listed entry changed afterwards is refused when it is launched.
  temporario::escrever(pasta / "apps/bom.desktop", entrada("Bom", pasta / "bin/sh --rcfile=" + script + " %F"));
  const auto lancado = abrir(f, "desktop:bom");
  EXPECT_EQ(lancado.valor["tipo"], "editor_invalido");
  EXPECT_THAT(lancado.valor.value("motivo", ""), HasSubstr(gravavel));
  // The fake program writes this file when it runs, so its absence shows that nothing was started.
  EXPECT_FALSE(temporario::ler(saida + ".argv"));
}

// ----- what runs is judged, not the entry that names it --------------------------

TEST_F(ComandosDoEditor, NoProgramStartsFromAFolderAnyoneWritesToWhateverEntryNamesIt) {
  const std::string f = arquivo("a.txt", "x\n");
  programa_falso(pasta / "baixados/editor", saida);
  programa_falso(pasta / "bin/prog", saida + "2");
  // Two links in the same folder: this one leads into the writable folder, the next to a program
  // beside it. A link as such is allowed; where it ends is what counts.
  std::filesystem::create_symlink(pasta / "baixados/editor", pasta / "bin/atalho");
  std::filesystem::create_symlink(pasta / "bin/prog", pasta / "bin/real");
  temporario::escrever(pasta / "apps/direto.desktop", entrada("Direto", pasta / "baixados/editor %F"));
  temporario::escrever(pasta / "apps/elo.desktop", entrada("Elo", pasta / "bin/atalho %F"));
  temporario::escrever(pasta / "apps/bom.desktop", entrada("Bom", pasta / "bin/real %F"));
  auto lista = chamar("kl_editor_list", {{"atualizar", false}});
  // The direct path and the link into the writable folder are both left out.
  ASSERT_EQ(lista.valor.size(), 1u) << lista.valor.dump();
  EXPECT_EQ(lista.valor[0]["id"], "desktop:bom");

  // Picked by hand: an entry outside those folders whose program is inside.
  const std::string gravavel = "O Kelvaro não lança editor de uma pasta onde qualquer programa grava";
  // Once by its path and once through the link, so the refusal is seen to follow the program to
  // its real place.
  for (const char* exec : {"baixados/editor", "bin/atalho"}) {
    SCOPED_TRACE(exec);
    temporario::escrever(pasta / "escolhas/ed.desktop", entrada("Ed", pasta / exec + " %F"));
    app.resposta_da_escolha = std::vector<std::string>{pasta / "escolhas/ed.desktop"};
    const auto r = chamar("kl_editor_choose", Json::object());
    EXPECT_EQ(r.valor["tipo"], "editor_invalido");
    EXPECT_THAT(r.valor.value("motivo", ""), HasSubstr(gravavel));
  }

  // A listed entry whose program was moved there afterwards is refused when
  // it is launched; the same entry still safe starts.
  ASSERT_EQ(abrir(f, "desktop:bom").valor, nullptr);
  EXPECT_EQ(argv_de(saida + "2"), Lista{f});
  std::filesystem::remove(pasta / "bin/real");
  // The entry is unchanged and so is the path it names; only the target of the link has moved. A
  // check made at listing time would not notice.
  std::filesystem::create_symlink(pasta / "baixados/editor", pasta / "bin/real");
  const auto r = abrir(f, "desktop:bom");
  EXPECT_EQ(r.valor["tipo"], "editor_invalido");
  EXPECT_THAT(r.valor.value("motivo", ""), HasSubstr(gravavel));
}

TEST_F(ComandosDoEditor, ATerminalProgramIsRefusedWithTheReason) {
  const std::string f = arquivo("a.txt", "x\n");
  programa_falso(pasta / "bin/vim.basic", saida);
  // The entry names the link and not the real file, so a pick of `vim.basic` has to be matched
  // with the entry by resolving both.
  std::filesystem::create_symlink(pasta / "bin/vim.basic", pasta / "bin/vim");
  temporario::escrever(pasta / "apps/vim.desktop", entrada("Vim", pasta / "bin/vim %F", "Terminal=true\n"));
  // Lies outside the scanned folders, so it tells nothing about `gvim` as a program: picking this
  // entry is refused, picking `gvim` itself is accepted.
  temporario::escrever(pasta / "escolhas/vi.desktop", entrada("Vi", pasta / "bin/gvim %F", "Terminal=true\n"));
  programa_falso(pasta / "bin/gvim", saida);
  // The reason uses the name from the desktop entry, `Vim`, even when the file picked is called
  // `vim.basic`.
  const std::string pt = "O Vim roda dentro de um terminal, e o Kelvaro o lançaria sem nenhuma janela. "
                         "Escolha um editor que abra a própria janela.";
  const std::string en = "Vim runs inside a terminal, and Kelvaro would start it with no window at all. "
                         "Choose an editor that opens a window of its own.";
  struct Caso {
    std::string escolhido;
    std::string motivo;  // empty: accepted
  };
  const Caso casos[] = {
      {pasta / "bin/vim", pt},
      {pasta / "bin/vim.basic", pt},
      {pasta / "escolhas/vi.desktop", "O Vi roda dentro de um terminal, e o Kelvaro o lançaria sem nenhuma janela. "
                                      "Escolha um editor que abra a própria janela."},
      {pasta / "bin/gvim", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escolhido);
    app.resposta_da_escolha = std::vector<std::string>{c.escolhido};
    const auto r = chamar("kl_editor_choose", Json::object());
    if (c.motivo.empty()) {
      EXPECT_TRUE(r.ok) << r.valor.dump();
    } else {
      EXPECT_EQ(r.valor, erro("editor_invalido", {{"motivo", c.motivo}}));
    }
  }
  {
    IdiomaForcado ingles(false);
    app.resposta_da_escolha = std::vector<std::string>{pasta / "bin/vim"};
    EXPECT_EQ(chamar("kl_editor_choose", Json::object()).valor, erro("editor_invalido", {{"motivo", en}}));
  }

  // Stored before the rule: neither the test nor a launch "succeeds" with
  // nothing on screen.
  prefs::Prefs p = prefs::ler(app.exigir<prefs::Estado>());
  // Stored directly, since the chooser would refuse it now. The id is derived from the path, as
  // for a program picked by hand.
  p.editor = editor::EditorEscolhido{editor::id_custom(pasta / "bin/vim.basic"), "vim.basic", FamiliaEditor::SemLinha,
                                     pasta / "bin/vim.basic", false, {}};
  ASSERT_TRUE(prefs::gravar(app.exigir<prefs::Estado>(), p).ok());
  temporario::escrever(pasta / "inst/recursos/teste-editor.txt", "1\n2\n3\n");
  estado->pasta_de_recursos = [this] { return std::optional<std::string>(pasta / "inst"); };
  // The sample file is there and the editor is stored, so the terminal is the one thing left to
  // refuse.
  EXPECT_EQ(chamar("kl_editor_test", Json::object()).valor, erro("editor_invalido", {{"motivo", pt}}));
  EXPECT_EQ(abrir(f).valor, erro("editor_invalido", {{"motivo", pt}}));
}

// ----- the file handed over is the one the fence judged ---------------------------

TEST_F(ComandosDoEditor, TheEditorIsNeverHandedAFileOutsideTheRootsUnderALinkSwap) {
  // raiz/d/f.txt inside; fora/f.txt outside; raiz/dl a link to fora. The
  // swap makes raiz/d the link and raiz/dl the folder, back and forth.
  const std::string dentro = arquivo("d/f.txt", "inside\n");
  const std::string fora = pasta / "fora";
  temporario::escrever(fora + "/f.txt", "outside\n");
  std::filesystem::create_directory_symlink(fora, raiz + "/dl");
  // The editor appends the one argument it gets (a program no family knows
  // gets the file alone); short appends do not interleave.
  const std::string registro = pasta / "recebidos";
  // The script appends with a single printf, and a name per launch makes each start countable.
  temporario::escrever(pasta / "bin/ed", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + registro + "'\n");
  ::chmod((pasta / "bin/ed").c_str(), 0755);
  // Chosen and stored before the swaps begin, so nothing but the file's path is in motion during
  // the race.
  ASSERT_TRUE(guardar(escolher(pasta / "bin/ed")["id"]).ok);

  // Attempts and successful launches are counted apart, because a call that meets the folder in
  // mid-swap may rightly be refused.
  std::atomic<long> feitas{0}, lancadas{0};
  {
    // Swaps the two names for as long as it lives. The block ends it before the results are read.
    Trocador t(raiz + "/d", raiz + "/dl");
    const auto inicio = std::chrono::steady_clock::now();
    std::vector<std::jthread> fios;
    for (int i = 0; i < 6; ++i)
      fios.emplace_back([&] {
        while (seguir_correndo(inicio, feitas.load())) {
          // A null answer means that an editor was started, so one more line is expected in the
          // record.
          if (abrir(dentro).valor == nullptr) ++lancadas;
          ++feitas;
        }
      });
    // Destroying the threads joins them, so the counters are final below and no call is left
    // running when the swapping ends.
    fios.clear();
    // Without a single swap the test would pass without having tried anything.
    EXPECT_GT(t.trocas.load(), 0);
  }
  EXPECT_GE(feitas.load(), 150);
  // If each call had been refused, the record would be empty and the check on its lines would hold
  // for no reason.
  ASSERT_GT(lancadas.load(), 0);
  // Every editor started has written its line (a wide bound for a loaded
  // machine), and each names the file inside.
  Lista recebidos;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limite) {
    // Each round reads the whole record again, so the lines of the round before are thrown away
    // first.
    recebidos.clear();
    std::istringstream linhas(temporario::ler(registro).value_or(""));
    for (std::string l; std::getline(linhas, l);) recebidos.push_back(l);
    // The launches do not wait for their programs, so the lines may come in after the calls have
    // returned.
    if (static_cast<long>(recebidos.size()) >= lancadas.load()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // As many lines as launches: no start was lost and none happened behind a refusal.
  EXPECT_EQ(static_cast<long>(recebidos.size()), lancadas.load());
  // The folder may have been renamed between the walk and the reading of
  // its name: "dl/f.txt" is still the file inside.
  const auto fugiu = [&](const std::string& r) { return r != raiz + "/d/f.txt" && r != raiz + "/dl/f.txt"; };
  const auto primeira = std::find_if(recebidos.begin(), recebidos.end(), fugiu);
  // A single path under `fora` is enough to fail. The message gives the number of lines and the
  // first stray one.
  EXPECT_EQ(std::count_if(recebidos.begin(), recebidos.end(), fugiu), 0)
      << "of " << recebidos.size() << ", e.g. " << (primeira == recebidos.end() ? std::string() : *primeira);
}

}  // namespace
