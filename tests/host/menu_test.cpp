/*
 * Checks the menu bar as plain data, then what happens when an item is chosen. montar_menu turns
 * recent files, editor names, a chosen editor and the language into a tree of items, and the
 * helpers here walk that tree to collect or find them. Later tests install and rebuild the bar on
 * a fake application that records what it is given and can be told to fail. The last group sends
 * ids to janelas::acao_menu and holds back the threads it would start, so a test can look at the
 * state before and after they run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "falsos.hpp"
#include "framework/json.hpp"
#include "framework/tarefas.hpp"
#include "janelas/carga.hpp"
#include "janelas/acao_menu.hpp"
#include "janelas/filas.hpp"
#include "configuracao/configuracao.hpp"
#include "menu/menu.hpp"
#include "pasta_temporaria.hpp"
#include "platform/idioma.hpp"
#include "prefs/prefs.hpp"

namespace {

using menu::montar_menu;
using framework::ItemDeMenu;
using Tipo = framework::ItemDeMenu::Tipo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Visits depth first, a parent before its children, so the order of visits is the order in which
// the items read on screen. The references handed to f point into the tree itself.
void percorrer(const std::vector<ItemDeMenu>& itens, const std::function<void(const ItemDeMenu&)>& f) {
  for (const auto& i : itens) {
    f(i);
    percorrer(i.filhos, f);
  }
}

// Separators, submenus and predefined items are left out; their ids are not compared.
std::vector<std::string> ids(const std::vector<ItemDeMenu>& barra) {
  std::vector<std::string> r;
  percorrer(barra, [&](const ItemDeMenu& i) {
    if (i.tipo == Tipo::Normal) r.push_back(i.id);
  });
  return r;
}

// Returns a pointer into barra, so the bar must outlive it. A missing id throws, which fails the
// test with the id's name instead of following a null pointer. Should an id occur twice the last
// one is returned, which is why uniqueness has a test of its own.
const ItemDeMenu* achar(const std::vector<ItemDeMenu>& barra, const std::string& id) {
  const ItemDeMenu* r = nullptr;
  percorrer(barra, [&](const ItemDeMenu& i) {
    if (i.tipo == Tipo::Normal && i.id == id) r = &i;
  });
  if (!r) throw std::runtime_error("no item " + id);
  return r;
}

// Finds a submenu by its visible text, so callers must pass the text of the language the bar was
// built in. The reference lives as long as barra.
const ItemDeMenu& submenu(const std::vector<ItemDeMenu>& barra, const std::string& texto) {
  const ItemDeMenu* r = nullptr;
  percorrer(barra, [&](const ItemDeMenu& i) {
    if (i.tipo == Tipo::Submenu && i.texto == texto) r = &i;
  });
  if (!r) throw std::runtime_error("no submenu " + texto);
  return *r;
}

// Makes n numbered names, whatever n is: oito("Ed", 2) gives "Ed0" and "Ed1".
std::vector<std::string> oito(const std::string& prefixo, int n) {
  std::vector<std::string> r;
  for (int i = 0; i < n; ++i) r.push_back(prefixo + std::to_string(i));
  return r;
}

// What each id does is the page's (tests/page/janelas.test.mjs holds every id
// of this source against the page's actions) or janelas::acao_menu's.
TEST(Menu, IdsAreUnique) {
  // Eight recents and eight editors fill both lists to their limit, so the largest set of
  // generated ids is compared.
  const auto barra = montar_menu(oito("/r/f", 8), oito("Ed", 8), std::nullopt, true);
  const auto lista = ids(barra);
  const std::set<std::string> unicos(lista.begin(), lista.end());
  // A set drops repeats, so equal sizes mean that no id occurs twice.
  EXPECT_EQ(unicos.size(), lista.size());
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(unicos.count("recent-" + std::to_string(i))) << i;
    EXPECT_TRUE(unicos.count("open-with-" + std::to_string(i))) << i;
  }
}

TEST(Menu, BothLanguagesHaveEveryTextAndTheSameShape) {
  // Same lists and same chosen editor for both bars, so any difference comes from the language.
  const auto pt = montar_menu({"/a/b.txt"}, {"Kate"}, std::string("Zed"), true);
  const auto en = montar_menu({"/a/b.txt"}, {"Kate"}, std::string("Zed"), false);
  std::vector<const ItemDeMenu*> a, b;
  percorrer(pt, [&](const ItemDeMenu& i) { a.push_back(&i); });
  percorrer(en, [&](const ItemDeMenu& i) { b.push_back(&i); });
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(a.size(), b.size());
  std::vector<std::string> iguais;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->tipo, b[i]->tipo);
    EXPECT_EQ(a[i]->id, b[i]->id);
    EXPECT_EQ(a[i]->predefinido, b[i]->predefinido);
    EXPECT_EQ(a[i]->atalho, b[i]->atalho);
    EXPECT_EQ(a[i]->filhos.size(), b[i]->filhos.size());
    // Separators are compared in shape above but carry no text to check.
    if (a[i]->tipo == Tipo::Separador) continue;
    EXPECT_FALSE(a[i]->texto.empty());
    EXPECT_FALSE(b[i]->texto.empty());
    // Collects the items whose text was not translated. The chosen editor "Zed" does not land
    // here, because its name sits inside a translated phrase.
    if (a[i]->texto == b[i]->texto) iguais.push_back(a[i]->id);
  }
  // Only the file and editor names read the same in both.
  EXPECT_THAT(iguais, ElementsAre("recent-0", "open-with-0"));
}

TEST(Menu, TheBarInEnglish) {
  const auto en = montar_menu({}, {}, std::nullopt, false);
  std::vector<std::string> topo;
  for (const auto& i : en) topo.push_back(i.texto);
  EXPECT_THAT(topo, ElementsAre("File", "Edit", "View", "Window", "Help"));
  EXPECT_EQ(achar(en, "quit")->texto, "Exit");
  EXPECT_EQ(achar(en, "find")->texto, "Search…");
  // With no editor chosen the item has a general text ending in an ellipsis; a chosen one puts its
  // name there.
  EXPECT_EQ(achar(en, "open-in-editor")->texto, "Open in Editor…");
  EXPECT_EQ(achar(en, "zoom-reset")->texto, "Actual Size");
  EXPECT_EQ(achar(en, "about")->texto, "About Kelvaro");

  const auto pt = montar_menu({}, {}, std::nullopt, true);
  topo.clear();
  for (const auto& i : pt) topo.push_back(i.texto);
  EXPECT_THAT(topo, ElementsAre("Arquivo", "Editar", "Visualizar", "Janela", "Ajuda"));
  EXPECT_EQ(achar(pt, "open-in-editor")->texto, "Abrir no editor…");
  EXPECT_EQ(achar(pt, "quit")->texto, "Sair");
}

TEST(Menu, NoKeyIsBoundInTheToolkit) {
  // Every shortcut shown is one the page handles or the web view's own edit
  // key: a toolkit binding would run before the page and could not be
  // overridden, and would take Ctrl+C/V away from text fields.
  const auto barra = montar_menu(oito("/r/f", 8), oito("Ed", 8), std::nullopt, true);
  percorrer(barra, [&](const ItemDeMenu& i) { EXPECT_FALSE(i.ligar_atalho) << i.texto; });
}

// The page's table of keys, the one place a key is written.
framework::Json tabela_de_teclas() {
  // The path comes from the build, so the test reads the page's own table and not a copy that
  // could drift from it.
  std::ifstream f(KELVARO_TECLAS_JSON);
  return framework::Json::parse(f);
}

TEST(Menu, EachKeyShownIsItsRowOfThePagesTable) {
  // The rows the menu shows, by item; every other item shows no key.
  std::map<std::string, std::string> esperadas;
  for (const auto& linha : tabela_de_teclas()) {
    const std::string tipo = linha.at("tipo");
    // Rows of other types must show no key in the menu. If an action has several rows of these
    // types, emplace keeps the first, so the order of the table decides which key is expected.
    if (tipo == "nativo" || tipo == "menu" || tipo == "edicao")
      esperadas.emplace(linha.at("acao").get<std::string>(), menu::texto_da_tecla(linha.at("combo").get<std::string>()));
  }
  // Without this, an empty table and a menu showing no keys would compare equal and pass.
  ASSERT_GE(esperadas.size(), 10u) << "the table was read";
  for (const bool pt : {true, false}) {
    const auto barra = montar_menu(oito("/r/f", 8), oito("Ed", 8), std::string("Kate"), pt);
    std::map<std::string, std::string> vistas;
    percorrer(barra, [&](const ItemDeMenu& i) {
      if (i.tipo != Tipo::Normal && i.tipo != Tipo::Predefinido) return;
      // Normal items are known by id, predefined ones by the name of their built-in action; the
      // table's "acao" has to match whichever applies.
      const std::string item = i.tipo == Tipo::Normal ? i.id : i.predefinido;
      if (!i.atalho.empty()) {
        // emplace reports false for an item already seen, so two items with one name and a key
        // each are caught.
        EXPECT_TRUE(vistas.emplace(item, i.atalho).second) << item << " twice";
      }
    });
    // Comparing whole maps catches a key missing from the menu, a wrong one, and one shown without
    // a row in the table.
    EXPECT_EQ(vistas, esperadas) << (pt ? "pt" : "en");
  }
}

// The table writes keys with Mac symbols and the menu shows them as words: the command sign
// becomes Ctrl and the control sign becomes Super. The typographic minus turns into a plain
// hyphen, while a literal plus stays, giving "Ctrl++". Text without symbols, such as "Esc", passes
// unchanged.
TEST(Menu, KeysAreSpeltAsTheToolkitSpellsThem) {
  struct Caso {
    std::string combo, texto;
  };
  const Caso casos[] = {
      {"⌘O", "Ctrl+O"},       {"⌘⇧Z", "Ctrl+Shift+Z"}, {"⌘,", "Ctrl+,"},   {"⌘+", "Ctrl++"},
      {"⌘−", "Ctrl+-"},       {"⌘0", "Ctrl+0"},        {"⌥→", "Alt+→"},    {"⌃⌥⇧K", "Super+Alt+Shift+K"},
      {"Esc", "Esc"},         {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(menu::texto_da_tecla(c.combo), c.texto) << c.combo;
  EXPECT_EQ(menu::tecla_do_item("redo"), "Ctrl+Shift+Z");
  EXPECT_EQ(menu::tecla_do_item("toggle-theme"), "") << "a key the user may change is not the menu's";
  // Recent files have no row in the table, so an unknown id gives an empty text rather than an
  // error.
  EXPECT_EQ(menu::tecla_do_item("recent-0"), "");
}

TEST(Menu, PredefinedItemsInTheirPlaces) {
  const auto barra = montar_menu({}, {}, std::nullopt, false);
  std::vector<std::string> predefinidos;
  percorrer(barra, [&](const ItemDeMenu& i) {
    // Joining name and text lets one ordered comparison cover the action, its label and its place
    // in the bar.
    if (i.tipo == Tipo::Predefinido) predefinidos.push_back(i.predefinido + "=" + i.texto);
  });
  EXPECT_THAT(predefinidos, ElementsAre("close_window=Close Window", "undo=Undo", "redo=Redo", "cut=Cut",
                                        "copy=Copy", "paste=Paste", "select_all=Select All", "minimize=Minimize",
                                        "maximize=Maximize"));
}

struct CasoRecente {
  std::size_t n;
  std::vector<std::string> esperados;  // ids and separators ("-")
  // Whether the item that clears the list can be used; with no recent files it is shown but turned
  // off.
  bool limpar;
};

// Nine files still give eight entries, so the list stops at recent-7. With none, the separator and
// the clearing item remain, unlike the editors' menu, which drops its separator.
TEST(Menu, OpenRecent) {
  const CasoRecente casos[] = {
      {0, {"-", "recent-clear"}, false},
      {1, {"recent-0", "-", "recent-clear"}, true},
      {9,
       {"recent-0", "recent-1", "recent-2", "recent-3", "recent-4", "recent-5", "recent-6", "recent-7", "-",
        "recent-clear"},
       true},
  };
  for (const auto& c : casos) {
    const auto barra = montar_menu(oito("/r/f", static_cast<int>(c.n)), {}, std::nullopt, true);
    const auto& sub = submenu(barra, "Abrir Recente");
    std::vector<std::string> vistos;
    for (const auto& i : sub.filhos) vistos.push_back(i.tipo == Tipo::Separador ? "-" : i.id);
    EXPECT_EQ(vistos, c.esperados) << c.n;
    // The clearing item has to be the last child, since this and the next check look at the end of
    // the submenu.
    EXPECT_EQ(sub.filhos.back().habilitado, c.limpar) << c.n;
    EXPECT_EQ(sub.filhos.back().texto, "Limpar Menu");
  }
}

// The framework leaves the bar alone when it is given the bar it shows: every
// change a rebuild exists for must make the bars differ.
TEST(Menu, OnlyTheSameBarComparesEqual) {
  // Bars compare by value: two built from the same arguments must be equal although they share no
  // items.
  const auto base = montar_menu({"/r/a.md"}, {"Kate"}, std::nullopt, true);
  EXPECT_EQ(base, montar_menu({"/r/a.md"}, {"Kate"}, std::nullopt, true));
  struct Caso {
    const char* nome;
    std::vector<ItemDeMenu> barra;
  };
  // Copies of the base with a single field changed in the first item of the first menu, to show
  // that the comparison reaches nested items and their lesser fields. A field it overlooked would
  // let a needed rebuild be skipped.
  auto desligado = base;
  desligado[0].filhos[0].habilitado = false;
  auto atalho = base;
  atalho[0].filhos[0].atalho = "Ctrl+Shift+O";
  const Caso casos[] = {
      {"another recent file", montar_menu({"/r/b.md"}, {"Kate"}, std::nullopt, true)},
      {"no recent file", montar_menu({}, {"Kate"}, std::nullopt, true)},
      {"another editor", montar_menu({"/r/a.md"}, {"Geany"}, std::nullopt, true)},
      {"a chosen editor", montar_menu({"/r/a.md"}, {"Kate"}, std::string("Kate"), true)},
      {"the other language", montar_menu({"/r/a.md"}, {"Kate"}, std::nullopt, false)},
      {"an item turned off", desligado},
      {"another shortcut", atalho},
  };
  for (const auto& c : casos) EXPECT_NE(base, c.barra) << c.nome;
}

// Editors stop at eight as recent files do. The separator appears when there is at least one
// editor, so with none the submenu holds "open-with-other" alone.
TEST(Menu, OpenWith) {
  struct Caso {
    int m;
    std::vector<std::string> esperados;
  };
  const Caso casos[] = {
      {0, {"open-with-other"}},
      {1, {"open-with-0", "-", "open-with-other"}},
      {9,
       {"open-with-0", "open-with-1", "open-with-2", "open-with-3", "open-with-4", "open-with-5", "open-with-6",
        "open-with-7", "-", "open-with-other"}},
  };
  for (const auto& c : casos) {
    const auto barra = montar_menu({}, oito("Ed", c.m), std::nullopt, false);
    const auto& sub = submenu(barra, "Open With");
    std::vector<std::string> vistos;
    for (const auto& i : sub.filhos) vistos.push_back(i.tipo == Tipo::Separador ? "-" : i.id);
    EXPECT_EQ(vistos, c.esperados) << c.m;
    EXPECT_EQ(sub.filhos.back().texto, "Other App…");
  }
  const auto barra = montar_menu({}, {"Sublime Text"}, std::nullopt, true);
  EXPECT_EQ(achar(barra, "open-with-0")->texto, "Sublime Text");
  EXPECT_EQ(achar(barra, "open-with-other")->texto, "Outro app…");
}

// The label is the last component of the path, with a final slash or "/." ignored. A path that
// ends in no name, such as "/" or "/home/..", is shown whole. A byte that is not UTF-8 becomes the
// replacement character, since the label must be valid text.
TEST(Menu, EntryTexts) {
  struct Caso {
    std::string caminho, texto;
  };
  const Caso casos[] = {
      {"/home/ana/notas.md", "notas.md"},
      {"/home/ana/projeto/", "projeto"},
      {"/home/ana/projeto/.", "projeto"},
      {"/", "/"},
      {"/home/..", "/home/.."},
      {"relativo", "relativo"},
      {"/x/nome\xFF.txt", "nome\xEF\xBF\xBD.txt"},
  };
  for (const auto& c : casos) EXPECT_EQ(menu::nome_do_recente(c.caminho), c.texto) << c.caminho;

  // Longer than any name the system can open: the page alone can send it,
  // and its label is cut, never in the middle of a character.
  const std::string x(PATH_MAX, 'x');
  // Two bytes per character, so that a cut by bytes could fall inside one.
  std::string e_agudo;
  for (int i = 0; i < PATH_MAX; ++i) e_agudo += "\xC3\xA9";
  // The limit is PATH_MAX bytes, 4096 on Linux, and the ellipsis comes on top. Exactly 4096 bytes
  // pass uncut. With "x" before the two-byte letters, 2,047 of them reach 4,095 bytes and one more
  // would reach 4,097, so the cut falls at 4,095: the "x" plus PATH_MAX - 2 bytes.
  const Caso longos[] = {
      {"/a/" + x, x},
      {"/a/" + x + "yz/.", x + "…"},
      {"/a/x" + e_agudo, "x" + e_agudo.substr(0, PATH_MAX - 2) + "…"},
      {"/" + std::string(3 * PATH_MAX, 'a') + "/..", "/" + std::string(PATH_MAX - 1, 'a') + "…"},
  };
  // Prints the size on failure, because the paths run to thousands of characters.
  for (const auto& c : longos) EXPECT_EQ(menu::nome_do_recente(c.caminho), c.texto) << c.caminho.size();

  // Two files of one name in different folders: same text, different ids.
  const auto barra = montar_menu({"/a/x.txt", "/b/x.txt"}, {}, std::nullopt, true);
  EXPECT_EQ(achar(barra, "recent-0")->texto, "x.txt");
  EXPECT_EQ(achar(barra, "recent-1")->texto, "x.txt");
}

TEST(Menu, EditorNamesAreCutAsRecentNamesAre) {
  // A desktop entry's Name can be megabytes long; the toolkit would hold the
  // main thread laying it out.
  const std::string longo(10 * 1024 * 1024, 'N');
  const std::string cortado = std::string(PATH_MAX, 'N') + "…";
  // The long name is passed both as a listed editor and as the chosen one, because it reaches two
  // different items.
  const auto barra = montar_menu({}, {longo, "Kate"}, longo, false);
  EXPECT_EQ(achar(barra, "open-with-0")->texto, cortado);
  EXPECT_EQ(achar(barra, "open-with-1")->texto, "Kate");
  // The limit applies to the name alone; the words before it are not counted.
  EXPECT_EQ(achar(barra, "open-in-editor")->texto, "Open in " + cortado);
  EXPECT_EQ(cortado, menu::nome_do_recente("/a/" + longo));
}

// A toolkit label reads a single underscore as the mark of a mnemonic and hides it. Doubling it
// makes the name show as written, so "meu_arquivo" has to appear in the data as "meu__arquivo".
TEST(Menu, NamesAreNeverReadAsMnemonics) {
  const auto barra = montar_menu({"/a/meu_arquivo.txt"}, {"Editor_X"}, std::string("Meu_Editor"), false);
  EXPECT_EQ(achar(barra, "recent-0")->texto, "meu__arquivo.txt");
  EXPECT_EQ(achar(barra, "open-with-0")->texto, "Editor__X");
  EXPECT_EQ(achar(barra, "open-in-editor")->texto, "Open in Meu__Editor");
}

TEST(Menu, TheChosenEditorNamesItsItem) {
  // The chosen editor need not be among the listed ones: the list is empty here and its name still
  // appears.
  const auto pt = montar_menu({}, {}, std::string("VS Code"), true);
  EXPECT_EQ(achar(pt, "open-in-editor")->texto, "Abrir no VS Code");
  const auto en = montar_menu({}, {}, std::string("VS Code"), false);
  EXPECT_EQ(achar(en, "open-in-editor")->texto, "Open in VS Code");
}

// Covers the overload that takes the application and reads the chosen editor from its registered
// preferences. The language comes from the machine running the test, so the expected text is
// picked the same way.
TEST(Menu, BuiltFromThePreferencesAndTheLanguage) {
  falsos::AppFalso app;
  auto p = std::make_shared<prefs::Estado>();
  prefs::Prefs prefs;
  prefs.editor.emplace();
  prefs.editor->nome = "Kate";
  p->guardado = prefs;
  app.registrar(p);
  const bool pt = platform::idioma_eh_portugues();
  EXPECT_EQ(achar(montar_menu(app, {}, {}), "open-in-editor")->texto, pt ? "Abrir no Kate" : "Open in Kate");
}

// A bar that was refused must leave no handler behind: the second application fails to take the
// menu, stays without a handler and gets a line in the log instead.
TEST(Menu, InstallingSetsTheBarAndTheHandler) {
  falsos::AppFalso app;
  menu::instalar_menu(app);
  EXPECT_EQ(app.menu.size(), 5u);
  EXPECT_TRUE(app.tratador_de_menu);

  // Captures standard error from here on, so it has to exist before the call that is expected to
  // log.
  temporario::ErroPadrao log;
  falsos::AppFalso recusa;
  recusa.falhar_menu = true;
  menu::instalar_menu(recusa);
  EXPECT_FALSE(recusa.tratador_de_menu);
  EXPECT_THAT(log.texto(), HasSubstr("[menu] falhou ao montar: menu recusado\n"));
}

TEST(Menu, ARebuildReadsTheCurrentListsOfItsApplication) {
  falsos::AppFalso app;
  // The lists are state registered on the application, and a rebuild reads them afresh: they are
  // filled after registration and still reach the bar.
  auto listas = std::make_shared<menu::ListasDoMenu>();
  app.registrar(listas);
  listas->recentes.itens = {"/a/um.txt", "/a/dois.txt"};
  listas->editores.itens = {"Kate"};
  // Another application's lists are its own.
  falsos::AppFalso outro;
  outro.registrar(std::make_shared<menu::ListasDoMenu>());
  menu::remontar_agora(outro);
  // The other application is rebuilt while the first one's lists are full. Its clearing item being
  // off shows that nothing leaked across.
  EXPECT_FALSE(achar(outro.menu, "recent-clear")->habilitado);

  menu::remontar_agora(app);
  EXPECT_EQ(achar(app.menu, "recent-1")->texto, "dois.txt");
  EXPECT_EQ(achar(app.menu, "open-with-0")->texto, "Kate");
  EXPECT_TRUE(achar(app.menu, "recent-clear")->habilitado);

  temporario::ErroPadrao log;
  app.falhar_menu = true;
  menu::remontar_agora(app);
  // A refused rebuild leaves the bar set earlier in place and writes the reason to the log.
  EXPECT_EQ(achar(app.menu, "recent-1")->texto, "dois.txt");
  EXPECT_THAT(log.texto(), HasSubstr("[menu] falhou ao aplicar recentes: menu recusado\n"));
}

// ----- menu actions ----------------------------------------------------------

struct MenuAcoes : ::testing::Test {
  falsos::AppFalso app;
  // Functions that would have run on threads of their own, kept in order until the test runs them.
  std::vector<std::function<void()>> threads;
  janelas::Lancador lancar = [this](std::function<void()> f) { threads.push_back(std::move(f)); };

  void SetUp() override {
    // The thread running the test plays the main one. The states registered next are those an
    // action works with when it has to open a window.
    framework::tarefas::marcar_thread_principal();
    app.registrar(std::make_shared<janelas::PendingFiles>());
    app.registrar(std::make_shared<janelas::PendingRefusals>());
    app.registrar(std::make_shared<janelas::PendingAction>());
    app.registrar([] {
      // No look outlives the test's application.
      auto v = std::make_shared<janelas::VigiasDeCarga>();
      v->agendar = [](std::chrono::milliseconds, std::function<void()>) {};
      return v;
    }());
  }
  void acao(const std::string& id) { janelas::acao_menu(app, id, lancar); }
  // Runs the held functions on the test's own thread. None of them may launch another, since
  // adding to the list while it is being walked would invalidate the loop.
  void rodar_threads() {
    for (auto& t : threads) t();
    threads.clear();
  }
  // The action waiting for the window with this label, or nothing if no entry was made; it does
  // not take the entry out.
  std::optional<std::string> pendente(const std::string& rotulo) {
    auto* p = app.estado<janelas::PendingAction>();
    auto it = p->por_rotulo.find(rotulo);
    if (it == p->por_rotulo.end()) return std::nullopt;
    return it->second;
  }
};

TEST_F(MenuAcoes, QuitAsksTheFrameworkToExitWithZero) {
  app.abrir("main");
  acao("quit");
  EXPECT_THAT(app.saidas, ElementsAre(0));
  EXPECT_TRUE(app.eventos.empty());
}

TEST_F(MenuAcoes, AboutShowsTheBoxInTheUiLanguage) {
  // No window is open in this test, so the box must not depend on one.
  acao("about");
  ASSERT_EQ(app.informacoes.size(), 1u);
  const auto sobre = configuracao::texto_sobre(platform::idioma_eh_portugues());
  EXPECT_EQ(app.informacoes[0].first, sobre.titulo);
  EXPECT_EQ(app.informacoes[0].second, sobre.corpo);
  EXPECT_TRUE(app.eventos.empty());
}

TEST_F(MenuAcoes, HostIdsAreNeverForwarded) {
  // A document window is open and could receive events, so the empty list below means that the ids
  // were held back and not that there was nobody to send them to.
  app.abrir("main");
  acao("settings");
  acao("check-updates");
  EXPECT_TRUE(app.eventos.empty());
  EXPECT_EQ(threads.size(), 2u) << "the preferences window opens from a thread of its own";
}

TEST_F(MenuAcoes, CheckForUpdatesStartsAManualCheckAfterTheWindow) {
  int verificacoes = 0;
  // Stands in for the real update check with a counter, found through the application's registered
  // state.
  app.registrar(std::make_shared<janelas::VerificacaoPeloMenu>(
      janelas::VerificacaoPeloMenu{[&verificacoes](framework::App&) { ++verificacoes; }}));
  acao("check-updates");
  // A single thread does both jobs: it opens the window and then starts the check, which is why
  // the count is still 0 until it runs.
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(verificacoes, 0) << "nothing runs on the menu's own thread";
  threads[0]();
  EXPECT_EQ(verificacoes, 1);
}

TEST_F(MenuAcoes, OtherIdsGoToTheChosenWindowOnly) {
  auto& prefs = app.abrir("prefs");
  app.abrir("main");
  auto& w2 = app.abrir("w2");
  // The preferences window has the focus but holds no document, so "find" goes to "main", although
  // "w2" is open too. Once "w2" has the focus it receives the next id, even with the flag still
  // set on "prefs".
  prefs.foco = true;
  acao("find");
  w2.foco = true;
  acao("close-tab");
  ASSERT_EQ(app.eventos.size(), 2u);
  EXPECT_EQ(app.eventos[0].alvo, "main");
  EXPECT_EQ(app.eventos[0].nome, "kl://menu");
  EXPECT_EQ(app.eventos[0].payload, framework::Json("find"));
  EXPECT_EQ(app.eventos[1].alvo, "w2");
  EXPECT_EQ(app.eventos[1].payload, framework::Json("close-tab"));

  // An event that cannot be delivered is not retried, sent elsewhere or reported to the caller.
  app.falhar_eventos = true;
  acao("reload");  // dropped without a word
  EXPECT_EQ(app.eventos.size(), 2u);
}

TEST_F(MenuAcoes, WithoutADocumentWindowThreeIdsMakeOne) {
  // An open preferences window does not count as a document window, so these ids still have to
  // make one.
  app.abrir("prefs");
  struct Caso {
    std::string id;
    std::optional<std::string> acao;
  };
  // A new window needs no further action, so nothing is left pending for it. "open" and "manual"
  // can only be carried out by a page, so they wait under the new window's label.
  const Caso casos[] = {{"new-window", std::nullopt}, {"open", "open"}, {"manual", "manual"}};
  for (const auto& c : casos) {
    acao(c.id);
    ASSERT_EQ(threads.size(), 1u) << c.id;
    EXPECT_EQ(app.configs.size(), 0u) << "made on its own thread";
    rodar_threads();
    ASSERT_EQ(app.configs.size(), 1u) << c.id;
    // The label is chosen by the code under test, so it is read from the configuration the window
    // was made with.
    const std::string rotulo = app.configs[0].rotulo;
    EXPECT_EQ(pendente(rotulo), c.acao) << c.id;
    // Back to "prefs" alone for the next case.
    app.janela(rotulo)->destruir();
    app.configs.clear();
    // Clears the pending entry as well, so the next case cannot pass on what this one left.
    app.estado<janelas::PendingAction>()->por_rotulo.clear();
  }
  // Ids that need a document already open are dropped when there is none: no window is made and
  // nothing is sent.
  acao("find");
  acao("recent-0");
  EXPECT_TRUE(threads.empty());
  EXPECT_TRUE(app.eventos.empty());
}

TEST_F(MenuAcoes, AWindowThatCannotBeMadeIsLogged) {
  temporario::ErroPadrao log;
  // Creation fails inside the held function, so the line appears in the log once the threads have
  // run and not when the item is chosen.
  app.falhar_criacao = true;
  acao("open");
  rodar_threads();
  EXPECT_THAT(log.texto(), HasSubstr("[menu] sem janela e sem conseguir abrir uma: falha ao criar\n"));
}

}  // namespace
