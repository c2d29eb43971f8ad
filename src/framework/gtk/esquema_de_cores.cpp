// The desktop's light or dark preference, for the pages: the web engine
// reports "light" to them whatever GTK draws around them, so the host reads
// the desktop itself and tells every page, at each new document and at each
// change.
#include "framework/gtk/interno.hpp"

namespace framework::gtk {

namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* CAMINHO_DO_PORTAL = "/org/freedesktop/portal/desktop";
constexpr const char* CONFIGURACOES = "org.freedesktop.portal.Settings";
constexpr const char* APARENCIA = "org.freedesktop.appearance";
constexpr const char* CHAVE = "color-scheme";

// The colour scheme's number inside the portal's answer, which older
// portals wrap in one variant more.
std::optional<std::uint32_t> numero_do_esquema(GVariant* v) {
  Variante dono;
  while (v && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    dono.reset(g_variant_get_variant(v));
    v = dono.get();
  }
  if (!v || !g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(v);
}

}  // namespace

Json AplicacaoGtk::evento_do_esquema() const {
  Json p = Json::object();
  p["escuro"] = escuro_;
  return p;
}

void AplicacaoGtk::sinais_do_esquema_mudaram() {
  const bool escuro = esquema_escuro(sinais_);
  if (escuro == escuro_) return;
  escuro_ = escuro;
  emitir(EVENTO_DO_ESQUEMA, evento_do_esquema());
}

void AplicacaoGtk::ler_do_gtk() {
  GtkSettings* s = gtk_settings_get_default();
  if (!s) return;
  gchar* tema = nullptr;
  gboolean escuro = FALSE;
  g_object_get(s, "gtk-theme-name", &tema, "gtk-application-prefer-dark-theme", &escuro, nullptr);
  sinais_.tema = tema ? tema : "";
  g_free(tema);
  sinais_.prefere_escuro = escuro;
}

void AplicacaoGtk::ao_mudar_no_gtk(GObject*, GParamSpec*, gpointer dados) {
  auto* app = static_cast<AplicacaoGtk*>(dados);
  app->ler_do_gtk();
  app->sinais_do_esquema_mudaram();
}

// Without a portal on the bus the question fails at once; with a slow one
// it answers later, and the pages follow then: the start waits for nothing.
void AplicacaoGtk::seguir_esquema_de_cores() {
  if (const char* t = g_getenv("GTK_THEME")) sinais_.tema_do_ambiente = t;
  ler_do_gtk();
  escuro_ = esquema_escuro(sinais_);
  if (GtkSettings* s = gtk_settings_get_default()) {
    g_signal_connect(s, "notify::gtk-theme-name", G_CALLBACK(ao_mudar_no_gtk), this);
    g_signal_connect(s, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(ao_mudar_no_gtk), this);
  }
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, ao_obter_barramento, this);
}

void AplicacaoGtk::ao_obter_barramento(GObject*, GAsyncResult* resultado, gpointer dados) {
  auto* app = static_cast<AplicacaoGtk*>(dados);
  GDBusConnection* c = g_bus_get_finish(resultado, nullptr);
  if (!c) return;
  app->barramento_ = Ref<GDBusConnection>::adotar(c);
  g_dbus_connection_signal_subscribe(c, PORTAL, CONFIGURACOES, "SettingChanged", CAMINHO_DO_PORTAL, APARENCIA,
                                     G_DBUS_SIGNAL_FLAGS_NONE, ao_mudar_no_portal, app, nullptr);
  app->ler_do_portal("ReadOne");
}

void AplicacaoGtk::ler_do_portal(const char* metodo) {
  g_dbus_connection_call(barramento_.get(), PORTAL, CAMINHO_DO_PORTAL, CONFIGURACOES, metodo,
                         g_variant_new("(ss)", APARENCIA, CHAVE), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, ao_ler_do_portal, this);
}

void AplicacaoGtk::ao_ler_do_portal(GObject* origem, GAsyncResult* resultado, gpointer dados) {
  auto* app = static_cast<AplicacaoGtk*>(dados);
  ErroG erro;
  Variante r(g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), resultado, &erro));
  if (!r) {
    // Portals before ReadOne have only Read, whose answer is wrapped once more.
    if (erro && g_error_matches(erro.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) && app->barramento_)
      app->ler_do_portal("Read");
    return;
  }
  Variante valor(g_variant_get_child_value(r.get(), 0));
  app->sinais_.portal = numero_do_esquema(valor.get());
  app->sinais_do_esquema_mudaram();
}

void AplicacaoGtk::ao_mudar_no_portal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                      GVariant* parametros, gpointer dados) {
  auto* app = static_cast<AplicacaoGtk*>(dados);
  if (!g_variant_is_of_type(parametros, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* espaco = nullptr;
  const gchar* chave = nullptr;
  GVariant* valor = nullptr;
  g_variant_get(parametros, "(&s&sv)", &espaco, &chave, &valor);
  Variante dono(valor);
  if (g_strcmp0(espaco, APARENCIA) != 0 || g_strcmp0(chave, CHAVE) != 0) return;
  app->sinais_.portal = numero_do_esquema(valor);
  app->sinais_do_esquema_mudaram();
}

}  // namespace framework::gtk
