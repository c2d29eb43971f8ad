// Menu bars built from the menu model, and what their items do.
#include "framework/gtk/interno.hpp"

namespace framework::gtk {

// ---------------------------------------------------------------------------
// Menus

// "Ctrl+Shift+O" → key and modifiers, for showing beside an item.
bool ler_atalho(const std::string& texto, guint* tecla, GdkModifierType* mods) {
  *tecla = 0;
  *mods = GdkModifierType(0);
  // An item with no shortcut text ends here: both outputs are already cleared and false tells
  // montar_item to leave the item plain.
  if (texto.empty()) return false;
  std::string resto = texto;
  for (;;) {
    // The search starts at index 1 so that a plus sign in first place counts as the key itself.
    // "Ctrl++" splits at index 4 into "Ctrl" and "+", and the next round finds no further
    // separator.
    auto mais = resto.find('+', 1);
    if (mais == std::string::npos) break;
    std::string mod = resto.substr(0, mais);
    if (mod == "Ctrl") *mods = GdkModifierType(*mods | GDK_CONTROL_MASK);
    else if (mod == "Shift") *mods = GdkModifierType(*mods | GDK_SHIFT_MASK);
    else if (mod == "Alt") *mods = GdkModifierType(*mods | GDK_MOD1_MASK);
    else return false;
    // An unknown modifier has returned false by now, possibly with earlier ones already set in
    // mods, so the outputs mean something only when the result is true.
    resto = resto.substr(mais + 1);
  }
  static const std::pair<const char*, const char*> nomes[] = {
      {"+", "plus"}, {"-", "minus"}, {"=", "equal"}, {",", "comma"}, {".", "period"},
      {"0", "0"}, {"Esc", "Escape"}, {"Tab", "Tab"}, {"Del", "Delete"},
  };
  std::string nome = resto;
  for (const auto& [de, para] : nomes)
    if (resto == de) nome = para;
  // A keyval name tells "O" from "o". The lower-case one is used because Shift travels in mods:
  // "Ctrl+Shift+O" gives the key o with both masks. Longer names such as "Escape" keep their case.
  if (nome.size() == 1) nome = std::string(1, char(g_ascii_tolower(nome[0])));
  *tecla = gdk_keyval_from_name(nome.c_str());
  return *tecla != 0 && *tecla != GDK_KEY_VoidSymbol;
}

// Holds its own copy of the item, since definir_menu overwrites the stored menu. The application
// is a bare pointer and must outlive the widgets.
struct DadosDoItem {
  AplicacaoGtk* app;
  ItemDeMenu item;
};

void ao_ativar_item(GtkMenuItem*, gpointer p) {
  auto* d = static_cast<DadosDoItem*>(p);
  d->app->item_escolhido(d->item);
}

// Calls itself for the children of a submenu, passing the same accelerator group down so that
// shortcuts at any depth belong to one window.
GtkWidget* montar_item(AplicacaoGtk* app, const ItemDeMenu& item, GtkAccelGroup* aceleradores) {
  if (item.tipo == ItemDeMenu::Tipo::Separador) return gtk_separator_menu_item_new();
  GtkWidget* w = gtk_menu_item_new_with_mnemonic(item.texto.c_str());
  gtk_widget_set_sensitive(w, item.habilitado);
  if (item.tipo == ItemDeMenu::Tipo::Submenu) {
    GtkWidget* sub = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(sub), aceleradores);
    for (const auto& f : item.filhos) gtk_menu_shell_append(GTK_MENU_SHELL(sub), montar_item(app, f, aceleradores));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
    // Returning here leaves a submenu's own entry without shortcut or activate handler: only leaf
    // items reach item_escolhido.
    return w;
  }
  guint tecla;
  GdkModifierType mods;
  if (ler_atalho(item.atalho, &tecla, &mods)) {
    if (item.ligar_atalho) {
      gtk_widget_add_accelerator(w, "activate", aceleradores, tecla, mods, GTK_ACCEL_VISIBLE);
    } else if (GtkWidget* rotulo = gtk_bin_get_child(GTK_BIN(w)); rotulo && GTK_IS_ACCEL_LABEL(rotulo)) {
      // Shown, not bound: the page handles these keys itself.
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(rotulo), tecla, mods);
    }
  }
  // The signal connection owns this block; its destroy notifier frees it once the connection is
  // gone, as when the bar is destroyed.
  auto* dados = new DadosDoItem{app, item};
  g_signal_connect_data(w, "activate", G_CALLBACK(ao_ativar_item), dados,
                        [](gpointer p, GClosure*) { delete static_cast<DadosDoItem*>(p); }, GConnectFlags(0));
  return w;
}

void JanelaGtk::montar_menu(const std::vector<ItemDeMenu>& menu) {
  if (!janela_) return;
  if (barra_) gtk_widget_destroy(barra_);
  // The window takes its own reference to the group, so the local one may end with this function.
  auto aceleradores = Ref<GtkAccelGroup>::adotar(gtk_accel_group_new());
  gtk_window_add_accel_group(janela_, aceleradores.get());
  barra_ = gtk_menu_bar_new();
  for (const auto& item : menu)
    gtk_menu_shell_append(GTK_MENU_SHELL(barra_), montar_item(&app_, item, aceleradores.get()));
  // The view is packed from the end of the box and the bar from the start, so a bar rebuilt later
  // still lands on top.
  gtk_box_pack_start(GTK_BOX(caixa_), barra_, FALSE, FALSE, 0);
  gtk_widget_show_all(barra_);
}

std::optional<std::string> AplicacaoGtk::definir_menu(const std::vector<ItemDeMenu>& menu) {
  // Every window already shows this bar: the page sends its recent list as
  // it starts, and the editors are detected again, mostly to no change. A
  // bar built again costs the main thread its widgets and the window a new
  // layout while the first screen is on its way.
  if (menu == menu_) return std::nullopt;
  // Stored before the windows are updated: montar_menu is given this copy, and windows created
  // later read it in their constructor.
  menu_ = menu;
  for (const auto& j : janelas_)
    if (j->aberta() && tem_menu(j->rotulo())) j->montar_menu(menu_);
  return std::nullopt;
}

void AplicacaoGtk::item_escolhido(const ItemDeMenu& item) {
  if (item.tipo == ItemDeMenu::Tipo::Predefinido) {
    JanelaGtk* alvo = nullptr;
    for (const auto& j : janelas_)
      if (j->focada()) alvo = j.get();
    // Predefined actions need a focused window; without one the choice is dropped and does not
    // fall through to the menu handler.
    if (!alvo) return;
    const std::string& p = item.predefinido;
    if (p == "undo") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_UNDO);
    else if (p == "redo") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_REDO);
    else if (p == "cut") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_CUT);
    else if (p == "copy") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_COPY);
    else if (p == "paste") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_PASTE);
    else if (p == "select_all") alvo->executar_edicao(WEBKIT_EDITING_COMMAND_SELECT_ALL);
    else if (p == "minimize") alvo->minimizar();
    else if (p == "maximize") {
      if (alvo->maximizada()) alvo->desmaximizar();
      else alvo->maximizar();
    } else if (p == "close_window") alvo->fechar();
    return;
  }
  // Other items are known to the handler by their id alone; with no handler set, choosing one does
  // nothing.
  if (tratador_menu_) tratador_menu_(*this, item.id);
}

}  // namespace framework::gtk
