/*
 * Builds the whole menu bar as a tree of items and hands it to the application. The item builders
 * fill one item each, taking its key text from the page's table, and montar_menu arranges them
 * from plain arguments, so the tree depends on no shared state. The overload that takes the
 * application adds the chosen editor and the language. For a rebuild, remontar queues
 * remontar_agora on the main thread, which copies the start of both lists under their locks and
 * replaces the bar.
 */
#include "menu/menu.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "menu/teclas.hpp"

#include "framework/textos.hpp"
#include "platform/texto_do_caminho.hpp"
#include "framework/tarefas.hpp"
#include "janelas/acao_menu.hpp"
#include "platform/idioma.hpp"
#include "platform/log.hpp"
#include "prefs/prefs.hpp"

namespace menu {
namespace {

using Item = framework::ItemDeMenu;
using Tipo = framework::ItemDeMenu::Tipo;

// The framework reads "_" as the mark of a mnemonic letter; file and editor
// names are shown as they are.
std::string literal(std::string_view texto) {
  // Doubles each underscore, so "a_b" becomes "a__b" and shows as "a_b". Apply it exactly once to
  // a text: a second pass would double the pairs again.
  std::string r;
  for (char c : texto) {
    if (c == '_') r += '_';
    r += c;
  }
  return r;
}

// Picks the language and already passes the text through literal, so its result must not go
// through literal again.
struct Textos {
  bool pt;
  std::string operator()(std::string_view portugues, std::string_view ingles) const {
    return literal(pt ? portugues : ingles);
  }
};

// No shortcut is bound in the toolkit. Every id'd item's key reaches the
// page, whose own key handler runs the same action and may give the key to a
// text field or the editor instead; a toolkit binding would run first and
// take the key away. The edit keys (Ctrl+Z, X, C, V, A…) belong to the web
// view's text fields and document selection. So the menu only shows the
// keys, each one its row of the page's table of keys.
Item acao(std::string id, std::string texto) {
  Item i;
  i.tipo = Tipo::Normal;
  // The key is looked up before the next line moves `id` away; in the other order the lookup would
  // see a moved-from string.
  i.atalho = tecla_do_item(id);
  i.id = std::move(id);
  i.texto = std::move(texto);
  return i;
}

Item predefinido(std::string qual, std::string texto) {
  Item i;
  i.tipo = Tipo::Predefinido;
  // Same order as in acao: look up first, move afterwards. The name goes into `predefinido` and
  // `id` is left unset.
  i.atalho = tecla_do_item(qual);
  i.predefinido = std::move(qual);
  i.texto = std::move(texto);
  return i;
}

Item separador() {
  Item i;
  i.tipo = Tipo::Separador;
  return i;
}

Item submenu(std::string texto, std::vector<Item> filhos) {
  Item i;
  i.tipo = Tipo::Submenu;
  i.texto = std::move(texto);
  i.filhos = std::move(filhos);
  return i;
}

Item abrir_recente(const Textos& t, const std::vector<std::string>& recentes) {
  std::vector<Item> filhos;
  // The number in the id is the position in the list, from "recent-0" to "recent-7", so it has
  // meaning only against the list in the same order. The bound holds here too, because montar_menu
  // can be called with a list that mostradas has not shortened.
  for (std::size_t i = 0; i < recentes.size() && i < MAXIMO_DE_ENTRADAS; ++i)
    filhos.push_back(acao("recent-" + std::to_string(i), literal(nome_do_recente(recentes[i]))));
  filhos.push_back(separador());
  Item limpar = acao("recent-clear", t("Limpar Menu", "Clear Menu"));
  // With no recent files the entry stays in place but is disabled, so the submenu is never empty.
  limpar.habilitado = !recentes.empty();
  filhos.push_back(std::move(limpar));
  return submenu(t("Abrir Recente", "Open Recent"), std::move(filhos));
}

Item abrir_com(const Textos& t, const std::vector<std::string>& editores) {
  std::vector<Item> filhos;
  // literal runs last, on the finished label, so rotulo_cortado works on the real name and not on
  // doubled underscores.
  for (std::size_t i = 0; i < editores.size() && i < MAXIMO_DE_ENTRADAS; ++i)
    filhos.push_back(acao("open-with-" + std::to_string(i), literal(platform::rotulo_cortado(editores[i]))));
  // The separator only divides detected editors from the fixed entry; with no editors that entry
  // stands alone.
  if (!editores.empty()) filhos.push_back(separador());
  filhos.push_back(acao("open-with-other", t("Outro app…", "Other App…")));
  return submenu(t("Abrir com", "Open With"), std::move(filhos));
}

// The last name that is neither empty nor ".", found from the end: the path
// can be as long as a call may carry, so it is not split whole.
std::string_view ultimo_nome(std::string_view caminho) {
  // `fim` is the end of the part not yet examined. For "/a/b/./" the rounds see an empty name,
  // then ".", then "b", which is returned. The result is a view into `caminho` and lives no longer
  // than its text.
  std::size_t fim = caminho.size();
  while (fim > 0) {
    // The loop condition keeps `fim` above zero, so the subtraction cannot wrap around.
    const std::size_t barra = caminho.rfind('/', fim - 1);
    const std::size_t inicio = barra == std::string_view::npos ? 0 : barra + 1;
    const std::string_view nome = caminho.substr(inicio, fim - inicio);
    if (!nome.empty() && nome != ".") return nome;
    // No slash is left, so nothing comes before the name just rejected.
    if (barra == std::string_view::npos) break;
    fim = barra;
  }
  return {};
}

}  // namespace

std::string nome_do_recente(std::string_view caminho) {
  const std::string_view nome = ultimo_nome(caminho);
  // ".." names no file by itself, so "/a/.." is shown whole, as is "/".
  if (nome.empty() || nome == "..") return platform::rotulo_cortado(caminho);
  return platform::rotulo_cortado(nome);
}

std::string texto_da_tecla(std::string_view combo) {
  // The page's marks, as the toolkit's accelerator texts spell them.
  static constexpr std::pair<std::string_view, std::string_view> MARCAS[] = {
      {"⌘", "Ctrl+"}, {"⌃", "Super+"}, {"⌥", "Alt+"}, {"⇧", "Shift+"}, {"−", "-"},
  };
  std::string r;
  while (!combo.empty()) {
    // A mark takes several bytes in UTF-8, so it is compared as a whole prefix and later removed
    // by its full byte length.
    const auto* marca = std::find_if(std::begin(MARCAS), std::end(MARCAS),
                                     [&](const auto& m) { return combo.starts_with(m.first); });
    if (marca == std::end(MARCAS)) {
      // Other text is copied one byte at a time. A longer character still arrives whole over
      // several rounds, since no mark can begin at one of its later bytes. "⌘−" gives "Ctrl+-".
      r += combo.front();
      combo.remove_prefix(1);
    } else {
      r += marca->second;
      combo.remove_prefix(marca->first.size());
    }
  }
  return r;
}

std::string tecla_do_item(std::string_view item) {
  // The first row with this item wins, so a second row for the same item would have no effect on
  // the menu.
  for (const TeclaDoMenu& t : TECLAS_DO_MENU)
    if (t.item == item) return texto_da_tecla(t.combo);
  return {};
}

std::vector<framework::ItemDeMenu> montar_menu(const std::vector<std::string>& recentes,
                                        const std::vector<std::string>& editores,
                                        const std::optional<std::string>& editor_escolhido, bool portugues) {
  const Textos t{portugues};
  // The name is joined first and literal covers the whole text once: "my_ed" gives "Open in
  // my__ed". The other branch goes through `t`, which does the same for itself.
  const std::string editor =
      editor_escolhido ? literal((portugues ? "Abrir no " : "Open in ") + platform::rotulo_cortado(*editor_escolhido))
                       : t("Abrir no editor…", "Open in Editor…");

  std::vector<Item> barra;
  barra.push_back(submenu(t("Arquivo", "File"),
                          {
                              acao("open", t("Abrir…", "Open…")),
                              abrir_recente(t, recentes),
                              acao("new-window", t("Nova Janela", "New Window")),
                              acao("reload", t("Recarregar do Disco", "Reload from Disk")),
                              acao("save", t("Salvar", "Save")),
                              separador(),
                              acao("open-in-editor", editor),
                              abrir_com(t, editores),
                              separador(),
                              acao("tab-to-window", t("Mover Aba para Nova Janela", "Move Tab to New Window")),
                              separador(),
                              acao("close-tab", t("Fechar Aba", "Close Tab")),
                              // Ctrl+W is the tab's; the window manager's own
                              // close key needs no text here.
                              predefinido("close_window", t("Fechar Janela", "Close Window")),
                              separador(),
                              acao("print", t("Imprimir…", "Print…")),
                              separador(),
                              acao("settings", t("Configurações", "Settings")),
                              separador(),
                              acao("quit", t("Sair", "Exit")),
                          }));
  barra.push_back(submenu(t("Editar", "Edit"),
                          {
                              predefinido("undo", t("Desfazer", "Undo")),
                              predefinido("redo", t("Refazer", "Redo")),
                              separador(),
                              predefinido("cut", t("Recortar", "Cut")),
                              predefinido("copy", t("Copiar", "Copy")),
                              predefinido("paste", t("Colar", "Paste")),
                              predefinido("select_all", t("Selecionar Tudo", "Select All")),
                              separador(),
                              acao("find", t("Buscar…", "Search…")),
                          }));
  barra.push_back(submenu(t("Visualizar", "View"),
                          {
                              acao("zoom-in", t("Aumentar Zoom", "Zoom In")),
                              acao("zoom-out", t("Diminuir Zoom", "Zoom Out")),
                              acao("zoom-reset", t("Zoom Original", "Actual Size")),
                              separador(),
                              acao("toggle-outline", t("Mostrar/Esconder Sumário", "Toggle Outline")),
                              acao("toggle-wrap", t("Quebra de Linha", "Wrap Lines")),
                              acao("toggle-images", t("Imagens", "Images")),
                              separador(),
                              acao("toggle-theme", t("Alternar Tema", "Toggle Theme")),
                          }));
  barra.push_back(submenu(t("Janela", "Window"),
                          {
                              predefinido("minimize", t("Minimizar", "Minimize")),
                              predefinido("maximize", t("Maximizar", "Maximize")),
                          }));
  barra.push_back(submenu(t("Ajuda", "Help"),
                          {
                              acao("manual", t("Manual do Kelvaro", "Kelvaro Manual")),
                              acao("check-updates", t("Procurar Atualizações…", "Check for Updates…")),
                              separador(),
                              acao("about", t("Sobre o Kelvaro", "About Kelvaro")),
                          }));
  return barra;
}

std::vector<framework::ItemDeMenu> montar_menu(framework::App& app, const std::vector<std::string>& recentes,
                                        const std::vector<std::string>& editores) {
  std::optional<std::string> escolhido;
  // Without registered preferences, or with no editor in them, `escolhido` stays empty and the
  // entry gets its general text.
  if (prefs::Estado* p = app.estado<prefs::Estado>()) {
    prefs::Prefs copia = prefs::ler(*p);
    if (copia.editor) escolhido = copia.editor->nome;
  }
  return montar_menu(recentes, editores, escolhido, platform::idioma_eh_portugues());
}

void instalar_menu(framework::App& app) {
  if (auto erro = app.definir_menu(montar_menu(app, {}, {}))) {
    platform::log_linha("[menu] falhou ao montar: " + *erro);
    // Returns before the handler is registered, so after a failure here no menu handler is set.
    return;
  }
  app.ao_menu([](framework::App& a, const std::string& id) { janelas::acao_menu(a, id); });
}

// Only what the bar shows is copied on the main thread: the list is kept as
// the page sent it, however long.
std::vector<std::string> mostradas(Lista& l) {
  // The lock is held until the returned copy is made. Of 20 entries the first 8 are copied, and a
  // shorter list is copied whole.
  std::lock_guard lk(l.trava);
  const std::size_t n = std::min(l.itens.size(), MAXIMO_DE_ENTRADAS);
  return {l.itens.begin(), l.itens.begin() + static_cast<std::ptrdiff_t>(n)};
}

void remontar_agora(framework::App& app) {
  ListasDoMenu& listas = app.exigir<ListasDoMenu>();
  // Each list is locked and released in turn, never both at once, and no lock is held while the
  // menu is built and set.
  const std::vector<std::string> r = mostradas(listas.recentes);
  const std::vector<std::string> e = mostradas(listas.editores);
  if (auto erro = app.definir_menu(montar_menu(app, r, e)))
    platform::log_linha("[menu] falhou ao aplicar recentes: " + *erro);
}

platform::Feito remontar(framework::App& app) {
  // Checked before queueing, so a caller hears of the shutdown instead of waiting for a rebuild
  // from a finished loop.
  if (framework::tarefas::loop_terminou()) return platform::falha(std::string(framework::SAINDO));
  // Success means only that the task was queued; a later failure goes to the log. The lists are
  // read when the task runs, not now. `app` is captured by reference and must outlive the task.
  framework::tarefas::no_principal([&app] { remontar_agora(app); });
  return {};
}

}  // namespace menu
