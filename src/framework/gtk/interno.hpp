#pragma once
// The GTK/WebKit side of the framework, shared by its source files: the
// application and window classes behind framework::App and framework::Janela.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/esquema_de_cores.hpp"
#include "framework/fila_de_eventos.hpp"
#include "framework/seletores_abertos.hpp"
#include "framework/textos.hpp"
#include "framework/tarefas.hpp"
#include "framework/gtk/aplicacao.hpp"
#include "framework/gtk/gobj.hpp"

namespace framework::gtk {

inline constexpr const char* CANAL = "vitral";
inline constexpr std::string_view PREFIXO_RESPOSTA = "__vitral/resposta/";
// The script world of the navigation guard, apart from the page's own.
inline constexpr const char* MUNDO_DA_GUARDA = "vitral-guarda";

// The text of src/framework/gtk/ponte.js and guarda.js.
extern const char* const SCRIPT_DA_PONTE;
extern const char* const SCRIPT_DA_GUARDA;

// Random bytes as lower-case hex, for secrets and one-time names.
std::string aleatorio_hex(std::size_t bytes);
inline std::string json_de_texto(std::string_view s) { return json_texto(Json(std::string(s))); }
Monitor monitor_de(GdkMonitor* m);
// The widget of a menu item, for the bar of one window.
GtkWidget* montar_item(class AplicacaoGtk* app, const ItemDeMenu& item, GtkAccelGroup* aceleradores);
// The print jobs' folders in the temporary folder: removed at the program's
// end with the jobs still under way (a print dialog left open), and at its
// start when an earlier run that ended otherwise left them (impressao.cpp).
void encerrar_impressoes();
void limpar_sobras_de_impressao();

class JanelaGtk;

class AplicacaoGtk final : public App {
 public:
  AplicacaoGtk(Configuracao c, Ganchos g) : config_(std::move(c)), ganchos_(std::move(g)) {}

  std::vector<std::string> rotulos() const override;
  Janela* janela(std::string_view rotulo) override;
  std::optional<std::string> emitir(std::string_view evento, const Json& payload) override;
  std::optional<std::string> emitir_para(std::string_view rotulo, std::string_view evento,
                                         const Json& payload) override;
  void sair(int codigo) override;
  double escala_dos_relogios() const override { return config_.escala_dos_relogios; }
  bool sob_automacao() const override { return config_.automacao; }
  std::optional<std::string> criar_janela(const ConfigJanela& cj) override {
    if (saindo_) return std::string(SAINDO);
    if (janela(cj.rotulo)) return JANELA_JA_EXISTE.com({cj.rotulo});
    construir_janela(cj);
    return std::nullopt;
  }

  std::vector<Monitor> monitores() const override;
  std::optional<std::vector<std::uint64_t>> pilha_do_gerenciador() const override;
  std::vector<std::uint64_t> pilha_do_servidor() const override;
  bool perguntar(const Pergunta& p) override;
  void informar(const std::string& titulo, const std::string& texto) override;
  Escolhidos escolher(const Escolha& e) override;
  DestinoEscolhido escolher_destino(const Destino& d) override;
  std::optional<std::string> definir_menu(const std::vector<ItemDeMenu>& menu) override;
  void ao_menu(std::function<void(App&, const std::string& id)> tratador) override { tratador_menu_ = std::move(tratador); }

  int rodar();
  const std::vector<ItemDeMenu>& menu() const { return menu_; }
  void item_escolhido(const ItemDeMenu& item);
  GtkWindow* janela_para_dialogo();
  // The window of that label, else as above.
  GtkWindow* janela_para_dialogo(std::string_view rotulo);

  JanelaGtk* construir_janela(const ConfigJanela& cj, WebKitWebView* view_pronta = nullptr);
  JanelaGtk* por_view(WebKitWebView* v);
  // The open window of that number (JanelaGtk::numero), or null. Main thread.
  JanelaGtk* por_numero(std::uint64_t numero);
  // Ids for the pages' event listeners; any thread.
  std::uint64_t proximo_ouvinte() { return ouvintes_.fetch_add(1) + 1; }
  void janela_destruida(JanelaGtk* j);
  void pedir_saida(std::optional<int> codigo);
  void terminar(int codigo);
  void preparar_uma_vez();

  const Configuracao& config() const { return config_; }
  // The pages' origin, from the configuration.
  const std::string& origem() const { return origem_; }
  bool tem_menu(std::string_view rotulo) const {
    return std::find(config_.janelas_sem_menu.begin(), config_.janelas_sem_menu.end(), rotulo) ==
           config_.janelas_sem_menu.end();
  }
  Ganchos& ganchos() { return ganchos_; }
  WebKitWebContext* contexto() const { return contexto_.get(); }
  bool saindo() const { return saindo_; }
  bool renderizacao_por_software() const { return por_software_; }

  static void servir_esquema(WebKitURISchemeRequest* req, gpointer dados);

  // The desktop's colour scheme (esquema_de_cores.cpp), read at start and
  // followed while the program runs; every page hears it. Main thread.
  void seguir_esquema_de_cores();
  // The event that tells a page the scheme.
  Json evento_do_esquema() const;

 private:
  void sinais_do_esquema_mudaram();
  static void ao_obter_barramento(GObject*, GAsyncResult*, gpointer);
  static void ao_ler_do_portal(GObject*, GAsyncResult*, gpointer);
  static void ao_mudar_no_portal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant*, gpointer);
  static void ao_mudar_no_gtk(GObject*, GParamSpec*, gpointer);
  void ler_do_portal(const char* metodo);
  void ler_do_gtk();

  Configuracao config_;
  std::string origem_ = origem_de(config_);
  Ganchos ganchos_;
  Ref<WebKitWebContext> contexto_;
  std::vector<std::unique_ptr<JanelaGtk>> janelas_;  // main thread
  mutable std::mutex trava_rotulos_;
  std::set<std::string, std::less<>> rotulos_vivos_;  // readable from any thread
  bool preparado_ = false;
  bool saindo_ = false;
  bool por_software_ = false;
  std::vector<ItemDeMenu> menu_;
  std::function<void(App&, const std::string&)> tratador_menu_;
  SeletoresAbertos seletores_;
  int codigo_ = 0;
  std::atomic<std::uint64_t> ouvintes_{0};
  // Requests held unanswered (Configuracao::paginas_presas); main thread.
  std::vector<Ref<WebKitURISchemeRequest>> presos_;
  unsigned presas_ = 0;
  SinaisDoEsquema sinais_;
  bool escuro_ = false;
  Ref<GDBusConnection> barramento_;
};

// ---------------------------------------------------------------------------

class JanelaGtk final : public Janela {
 public:
  JanelaGtk(AplicacaoGtk& app, const ConfigJanela& cj, WebKitWebView* view_pronta);
  ~JanelaGtk() override = default;

  const std::string& rotulo() const override {
    tarefas::exigir_thread_principal("Janela::rotulo");
    return rotulo_;
  }
  bool visivel() const override {
    tarefas::exigir_thread_principal("Janela::visivel");
    return janela_ && gtk_widget_get_visible(GTK_WIDGET(janela_));
  }
  void mostrar() override {
    tarefas::exigir_thread_principal("Janela::mostrar");
    if (janela_) gtk_widget_show(GTK_WIDGET(janela_));
  }
  void esconder() override {
    tarefas::exigir_thread_principal("Janela::esconder");
    if (janela_) gtk_widget_hide(GTK_WIDGET(janela_));
  }
  void focar() override {
    tarefas::exigir_thread_principal("Janela::focar");
    if (janela_) gtk_window_present(janela_);
  }
  bool focada() const override {
    tarefas::exigir_thread_principal("Janela::focada");
    return janela_ && gtk_window_is_active(janela_);
  }
  void minimizar() override {
    tarefas::exigir_thread_principal("Janela::minimizar");
    if (janela_) gtk_window_iconify(janela_);
  }
  void desminimizar() override {
    tarefas::exigir_thread_principal("Janela::desminimizar");
    if (janela_) gtk_window_deiconify(janela_);
  }
  bool minimizada() const override {
    tarefas::exigir_thread_principal("Janela::minimizada");
    return estado_ & GDK_WINDOW_STATE_ICONIFIED;
  }
  void maximizar() override {
    tarefas::exigir_thread_principal("Janela::maximizar");
    if (janela_) gtk_window_maximize(janela_);
  }
  bool maximizada() const override {
    tarefas::exigir_thread_principal("Janela::maximizada");
    return janela_ && gtk_window_is_maximized(janela_);
  }
  void desmaximizar() {
    if (janela_) gtk_window_unmaximize(janela_);
  }
  void tela_cheia(bool sim) override {
    tarefas::exigir_thread_principal("Janela::tela_cheia");
    if (!janela_) return;
    if (sim) gtk_window_fullscreen(janela_);
    else gtk_window_unfullscreen(janela_);
  }
  bool em_tela_cheia() const override {
    tarefas::exigir_thread_principal("Janela::em_tela_cheia");
    return estado_ & GDK_WINDOW_STATE_FULLSCREEN;
  }
  std::optional<Retangulo> conteudo() const override;
  void posicionar(const Retangulo& r) override;
  double fator() const override {
    tarefas::exigir_thread_principal("Janela::fator");
    return janela_ ? gtk_widget_get_scale_factor(GTK_WIDGET(janela_)) : 1.0;
  }
  std::optional<Monitor> monitor() const override;
  std::optional<Retangulo> moldura() const override;
  std::optional<std::uint64_t> id_nativo() const override;
  void executar_edicao(std::string_view comando) override {
    tarefas::exigir_thread_principal("Janela::executar_edicao");
    if (view_) webkit_web_view_execute_editing_command(view_, std::string(comando).c_str());
  }
  // The same close request a click on the window's close button makes. Not
  // through gtk_window_close: that does nothing for a window not yet mapped.
  void fechar() override {
    tarefas::exigir_thread_principal("Janela::fechar");
    if (janela_) ao_pedir_fechar(GTK_WIDGET(janela_), nullptr, this);
  }
  std::optional<std::string> imprimir(const Impressao& impressao,
                                      std::function<void(std::optional<std::string>)> ao_terminar) override;
  void montar_menu(const std::vector<ItemDeMenu>& menu);
  void destruir() override {
    tarefas::exigir_thread_principal("Janela::destruir");
    if (janela_) gtk_widget_destroy(GTK_WIDGET(janela_));
  }
  bool pagina_viva() const override {
    tarefas::exigir_thread_principal("Janela::pagina_viva");
    return viva_;
  }
  EstadoDaCarga estado_da_carga() const override;
  // The request for this window's page document is held unanswered.
  void documento_retido() { documento_retido_ = true; }
  void recarregar() override;
  void mostrar_falha(const std::string& texto) override;

  // False from the moment the toolkit window is destroyed, while this object
  // still waits to be freed.
  bool aberta() const { return janela_ != nullptr; }
  // The toolkit window, to parent dialogs on; null once destroyed.
  GtkWindow* janela_gtk() const { return janela_; }
  WebKitWebView* view() const { return view_; }
  // Tells this window from every other one of the process, even one opened
  // later under the same label or at the same address.
  std::uint64_t numero() const { return numero_; }
  void entregar_evento(std::string registro_json);
  // A large answer waits here until the page fetches it, once; `compacta`
  // when it is in the compact form (framework/compacto.hpp).
  struct RespostaGuardada {
    std::string corpo;
    bool compacta = false;
  };
  void guardar_resposta(const std::string& id, RespostaGuardada r) { grandes_[id] = std::move(r); }
  std::optional<RespostaGuardada> tirar_resposta(const std::string& id) {
    auto it = grandes_.find(id);
    if (it == grandes_.end()) return std::nullopt;
    RespostaGuardada r = std::move(it->second);
    grandes_.erase(it);
    return r;
  }

 private:
  static gboolean ao_pedir_fechar(GtkWidget*, GdkEvent*, gpointer);
  static void ao_destruir(GtkWidget*, gpointer);
  static gboolean ao_configurar(GtkWidget*, GdkEventConfigure*, gpointer);
  static gboolean ao_mudar_estado(GtkWidget*, GdkEventWindowState*, gpointer);
  static gboolean ao_decidir(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* ao_criar(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean ao_menu_de_contexto(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                      gpointer);
  static void ao_carregar(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean ao_falhar_carga(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static void ao_terminar_processo(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static void ao_mudar_resposta(GObject*, GParamSpec*, gpointer);
  // The page of the document now loading or shown is gone: what waited for
  // it, or was kept for it, is no one's.
  void esquecer_documento();
  void tirar_falha();
  static void ao_consultar_guarda(GObject*, GAsyncResult*, gpointer);
  static void ao_mensagem(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static void ao_receber_arrasto(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, gpointer);
  static gboolean ao_soltar(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  static void ao_sair_do_arrasto(GtkWidget*, GdkDragContext*, guint, gpointer);
  static void ao_mudar_titulo(GObject*, GParamSpec*, gpointer);
  int altura_do_menu() const;

  // A text member of a message: its text, none when it is absent or no
  // text; `longo` when it is longer than the bound it was read with (then
  // not read, or only its start when asked to cut it there).
  struct Membro {
    Texto texto;
    bool longo = false;
  };
  Membro ler_membro(JSCValue* objeto, const char* nome, std::size_t limite, bool cortar = false);
  JSCValue* medidor(JSCContext* ctx);
  void tratar_mensagem(JSCValue* valor, WebKitScriptMessageReply* reply);
  void entregar_agora(const std::vector<std::string>& registros);
  std::string script_injetado() const;

  AplicacaoGtk& app_;
  std::string rotulo_;
  std::string endereco_;
  // The message shown in place of a page that could not be shown, or null.
  GtkWidget* falha_ = nullptr;
  // The current document's page has sent a message of ours.
  bool viva_ = false;
  // The engine's word on the load under way: when it began, the document in
  // place or held, a failure (since the last load this window started), and
  // since when the process has not answered (none while it does).
  std::chrono::steady_clock::time_point inicio_da_carga_ = std::chrono::steady_clock::now();
  bool confirmada_ = false;
  bool documento_retido_ = false;
  bool falhou_ = false;
  std::optional<std::chrono::steady_clock::time_point> sem_resposta_desde_;
  std::string segredo_;
  GtkWindow* janela_ = nullptr;
  GtkWidget* caixa_ = nullptr;
  GtkWidget* barra_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<std::string> arrastados_;
  bool arrastando_ = false;
  // Counts the drag signals; a leave waiting to be settled acts only when
  // nothing came after it.
  std::uint64_t passo_do_arrasto_ = 0;
  Ref<WebKitUserContentManager> conteudo_;
  GdkWindowState estado_ = GdkWindowState(0);
  FilaDeEventos eventos_;
  std::map<std::string, RespostaGuardada> grandes_;
  // True from a print's request to its end. Shared with the print job,
  // which outlives the window when it closes under a dialog.
  std::shared_ptr<bool> imprimindo_ = std::make_shared<bool>(false);
  static std::uint64_t numero_novo() {
    static std::uint64_t n = 0;  // main thread
    return ++n;
  }
  const std::uint64_t numero_ = numero_novo();
  // The calls of this window's page, read and run in the order they came.
  std::shared_ptr<FilaEmOrdem> fila_ = FilaEmOrdem::criar();
  // Measures message texts in the script context of the last message.
  Ref<JSCValue> medidor_;
  // Arguments sent in pieces, by the id the bridge script gave them: a whole
  // large text converted in one message would hold the main thread. Numbered
  // when the first piece arrives, which is when the page made the call.
  // Kept as the pieces came: growing one text to a hundred megabytes here
  // would copy and fault it in on the main thread; they are joined on the
  // window's queue.
  struct Partes {
    std::shared_ptr<std::vector<Texto>> pedacos = std::make_shared<std::vector<Texto>>();
    std::size_t tamanho = 0;
    std::uint64_t ordem = 0;
    bool longas = false;
  };
  std::map<std::string, Partes> partes_;
  void receber_parte(JSCValue* valor, WebKitScriptMessageReply* reply);
};


}  // namespace framework::gtk
