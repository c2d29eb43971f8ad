// Printing a window's page through WebKit's print operation.
#include "framework/gtk/interno.hpp"

#include <gtk/gtkunixprint.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>

#include "framework/tarefas.hpp"

namespace framework::gtk {

namespace {

// One print job, from the request to its end. The web view does not keep
// the operation alive while it prints, so the job holds it until WebKit
// says it finished.
struct Trabalho {
  Ref<WebKitPrintOperation> operacao;
  std::optional<std::string> pdf;  // the path asked for
  std::string parcial;             // where the PDF is written until complete
  std::optional<std::string> erro;
  std::function<void(std::optional<std::string>)> ao_terminar;
  bool terminou = false;

  // Ends the job once: a failure is followed by the end signal.
  void terminar() {
    if (terminou) return;
    terminou = true;
    if (pdf && !erro && std::rename(parcial.c_str(), pdf->c_str()) != 0)
      erro = "rename " + parcial + ": " + std::string(g_strerror(errno));
    if (pdf && erro) std::remove(parcial.c_str());
    if (ao_terminar) ao_terminar(erro);
  }
};

Ref<GtkPageSetup> pagina_de(const Impressao& imp) {
  auto pagina = Ref<GtkPageSetup>::adotar(gtk_page_setup_new());
  if (!imp.papel.empty()) {
    GtkPaperSize* papel = gtk_paper_size_new(imp.papel.c_str());
    gtk_page_setup_set_paper_size(pagina.get(), papel);
    gtk_paper_size_free(papel);
  }
  gtk_page_setup_set_orientation(pagina.get(),
                                 imp.paisagem ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(pagina.get(), imp.margem_mm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(pagina.get(), imp.margem_mm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(pagina.get(), imp.margem_mm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(pagina.get(), imp.margem_mm, GTK_UNIT_MM);
  return pagina;
}

// The print settings carry paper and orientation too: the dialog starts
// from them, and a file printer takes them instead of the page setup's.
Ref<GtkPrintSettings> ajustes_de(const Impressao& imp, GtkPageSetup* pagina, const std::string& parcial) {
  auto ajustes = Ref<GtkPrintSettings>::adotar(gtk_print_settings_new());
  gtk_print_settings_set_paper_size(ajustes.get(), gtk_page_setup_get_paper_size(pagina));
  gtk_print_settings_set_orientation(ajustes.get(), gtk_page_setup_get_orientation(pagina));
  if (imp.arquivo_pdf) {
    Texto uri(g_filename_to_uri(parcial.c_str(), nullptr, nullptr));
    gtk_print_settings_set_printer(ajustes.get(), "Print to File");
    gtk_print_settings_set(ajustes.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    if (uri) gtk_print_settings_set(ajustes.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  }
  return ajustes;
}

void ao_falhar(WebKitPrintOperation*, GError* erro, gpointer dados) {
  auto* t = static_cast<Trabalho*>(dados);
  if (!t->erro) t->erro = erro && erro->message ? erro->message : "?";
}

void ao_acabar(WebKitPrintOperation*, gpointer dados) {
  auto* t = static_cast<Trabalho*>(dados);
  t->terminar();
  // The operation's last reference goes after its signal has returned.
  tarefas::no_principal([t] { delete t; });
}

void comecar(Trabalho* t, GtkPageSetup* pagina, GtkPrintSettings* ajustes) {
  webkit_print_operation_set_page_setup(t->operacao.get(), pagina);
  webkit_print_operation_set_print_settings(t->operacao.get(), ajustes);
  g_signal_connect(t->operacao.get(), "failed", G_CALLBACK(ao_falhar), t);
  g_signal_connect(t->operacao.get(), "finished", G_CALLBACK(ao_acabar), t);
  webkit_print_operation_print(t->operacao.get());
}

// The dialog answers through its signal: WebKit's own dialog call would run
// a loop of its own on the main thread until the user decides, with every
// other window's work nested inside it.
void ao_responder(GtkDialog* dialogo, gint resposta, gpointer dados) {
  auto* t = static_cast<Trabalho*>(dados);
  auto* caixa = GTK_PRINT_UNIX_DIALOG(dialogo);
  GtkPrinter* impressora = gtk_print_unix_dialog_get_selected_printer(caixa);
  if (resposta != GTK_RESPONSE_OK || !impressora) {
    g_signal_handlers_disconnect_by_func(dialogo, reinterpret_cast<gpointer>(ao_responder), t);
    gtk_widget_destroy(GTK_WIDGET(dialogo));
    t->terminar();
    delete t;
    return;
  }
  auto ajustes = Ref<GtkPrintSettings>::adotar(gtk_print_unix_dialog_get_settings(caixa));
  gtk_print_settings_set_printer(ajustes.get(), gtk_printer_get_name(impressora));
  auto pagina = Ref<GtkPageSetup>::compartilhar(gtk_print_unix_dialog_get_page_setup(caixa));
  g_signal_handlers_disconnect_by_func(dialogo, reinterpret_cast<gpointer>(ao_responder), t);
  gtk_widget_destroy(GTK_WIDGET(dialogo));
  comecar(t, pagina.get(), ajustes.get());
}

}  // namespace

void JanelaGtk::imprimir(const Impressao& imp, std::function<void(std::optional<std::string>)> ao_terminar) {
  if (!view_ || !janela_) {
    if (ao_terminar) ao_terminar(JANELA_NAO_ENCONTRADA.com({rotulo_}));
    return;
  }
  auto* t = new Trabalho;
  t->operacao = Ref<WebKitPrintOperation>::adotar(webkit_print_operation_new(view_));
  t->pdf = imp.arquivo_pdf;
  t->ao_terminar = std::move(ao_terminar);
  if (t->pdf) t->parcial = *t->pdf + ".parcial";
  Ref<GtkPageSetup> pagina = pagina_de(imp);
  Ref<GtkPrintSettings> ajustes = ajustes_de(imp, pagina.get(), t->parcial);
  if (t->pdf) {
    comecar(t, pagina.get(), ajustes.get());
    return;
  }
  GtkWidget* dialogo = gtk_print_unix_dialog_new(nullptr, janela_);
  auto* caixa = GTK_PRINT_UNIX_DIALOG(dialogo);
  gtk_print_unix_dialog_set_settings(caixa, ajustes.get());
  gtk_print_unix_dialog_set_page_setup(caixa, pagina.get());
  gtk_print_unix_dialog_set_embed_page_setup(caixa, TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      caixa, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                 GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                 GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP |
                                 GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
  gtk_window_set_modal(GTK_WINDOW(dialogo), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialogo), TRUE);
  // A window closed under the dialog takes the dialog with it: the job ends
  // as cancelled.
  g_signal_connect(dialogo, "response", G_CALLBACK(ao_responder), t);
  g_signal_connect(dialogo, "destroy", G_CALLBACK(+[](GtkWidget* d, gpointer dados) {
                     if (g_signal_handlers_disconnect_by_func(d, reinterpret_cast<gpointer>(ao_responder), dados) == 0)
                       return;  // answered already
                     auto* t = static_cast<Trabalho*>(dados);
                     t->terminar();
                     delete t;
                   }),
                   t);
  gtk_widget_show(dialogo);
}

}  // namespace framework::gtk
