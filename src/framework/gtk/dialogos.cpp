// Native dialogs: the question, the information box, the file chooser.
#include "framework/gtk/interno.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "framework/seletores_abertos.hpp"
#include "framework/tarefas.hpp"

namespace framework::gtk {

namespace {

struct LiberarListaDeTextos {
  void operator()(GSList* l) const { g_slist_free_full(l, g_free); }
};
// A list of strings the caller owns, with the list.
using ListaDeTextos = std::unique_ptr<GSList, LiberarListaDeTextos>;

}  // namespace

// ---------------------------------------------------------------------------
// Dialogs

GtkWindow* AplicacaoGtk::janela_para_dialogo() {
  GtkWindow* qualquer = nullptr;
  for (const auto& j : janelas_) {
    GtkWindow* w = j->janela_gtk();
    if (!w) continue;
    if (j->focada()) return w;
    if (!qualquer && j->visivel()) qualquer = w;
  }
  return qualquer;
}

GtkWindow* AplicacaoGtk::janela_para_dialogo(std::string_view rotulo) {
  if (auto* j = dynamic_cast<JanelaGtk*>(janela(rotulo)))
    if (GtkWindow* w = j->janela_gtk()) return w;
  return janela_para_dialogo();
}

bool AplicacaoGtk::perguntar(const Pergunta& p) {
  // The main thread shows the dialog; asking from it would wait on itself.
  if (tarefas::na_thread_principal() || tarefas::loop_terminou()) return false;
  auto resposta = std::make_shared<std::promise<bool>>();
  auto futuro = resposta->get_future();
  tarefas::no_principal([this, p, resposta] {
    GtkWidget* d = gtk_message_dialog_new(janela_para_dialogo(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          p.aviso ? GTK_MESSAGE_WARNING : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                          "%s", p.titulo.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", p.texto.c_str());
    gtk_window_set_title(GTK_WINDOW(d), p.titulo.c_str());
    gtk_dialog_add_button(GTK_DIALOG(d), p.cancelar.c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(d), p.confirmar.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_REJECT);
    auto* guardada = new std::shared_ptr<std::promise<bool>>(resposta);
    g_signal_connect_data(
        d, "response",
        G_CALLBACK(+[](GtkDialog* dlg, gint r, gpointer u) {
          auto* pr = static_cast<std::shared_ptr<std::promise<bool>>*>(u);
          if (*pr) {
            (*pr)->set_value(r == GTK_RESPONSE_ACCEPT);
            pr->reset();
          }
          gtk_widget_destroy(GTK_WIDGET(dlg));
        }),
        guardada,
        [](gpointer u, GClosure*) {
          auto* pr = static_cast<std::shared_ptr<std::promise<bool>>*>(u);
          if (*pr) (*pr)->set_value(false);
          delete pr;
        },
        GConnectFlags(0));
    gtk_widget_show(d);
  });
  while (futuro.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (tarefas::loop_terminou()) return false;
  return futuro.get();
}


namespace {

using Caminhos = std::optional<std::vector<std::string>>;

// GTK's chooser reveals its location field with an animation, and the field
// takes the focus before it exists on screen: the release of the key that
// opened it (typing a path, Ctrl+L) then reaches an unrealized widget and GTK
// complains on standard error. Without animations the field is on screen at
// once. Only while a chooser is open, counted on the main thread, since two
// windows may each have one.
int seletores_abertos = 0;

void sem_animacoes_no_seletor() {
  if (seletores_abertos++ == 0)
    if (GtkSettings* s = gtk_settings_get_default()) g_object_set(s, "gtk-enable-animations", FALSE, nullptr);
}

void seletor_fechado() {
  if (seletores_abertos > 0 && --seletores_abertos == 0)
    if (GtkSettings* s = gtk_settings_get_default()) gtk_settings_reset_property(s, "gtk-enable-animations");
}

// Builds a chooser on the main thread with `criar`, shows it and waits for
// the user: the chosen paths, or nothing when cancelled or once the loop
// ended. `vaga` keeps the window's place until the answer is known.
Caminhos mostrar_seletor(SeletoresAbertos::Vaga vaga, std::function<GtkFileChooserNative*()> criar) {
  if (tarefas::na_thread_principal() || tarefas::loop_terminou()) return std::nullopt;
  auto resposta = std::make_shared<std::promise<Caminhos>>();
  auto futuro = resposta->get_future();
  tarefas::no_principal([criar = std::move(criar), resposta] {
    GtkFileChooserNative* d = criar();
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(d), TRUE);
    auto* guardada = new std::shared_ptr<std::promise<Caminhos>>(resposta);
    g_signal_connect(d, "response",
                     G_CALLBACK(+[](GtkNativeDialog* dlg, gint r, gpointer u) {
                       std::unique_ptr<std::shared_ptr<std::promise<Caminhos>>> pr(
                           static_cast<std::shared_ptr<std::promise<Caminhos>>*>(u));
                       // The chooser's own reference, from its creation.
                       auto dono = Ref<GtkNativeDialog>::adotar(dlg);
                       seletor_fechado();
                       Caminhos res;
                       if (r == GTK_RESPONSE_ACCEPT) {
                         std::vector<std::string> caminhos;
                         ListaDeTextos lista(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dlg)));
                         for (GSList* l = lista.get(); l; l = l->next)
                           caminhos.emplace_back(static_cast<char*>(l->data));
                         res = std::move(caminhos);
                       }
                       (*pr)->set_value(std::move(res));
                     }),
                     guardada);
    sem_animacoes_no_seletor();
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  });
  while (futuro.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (tarefas::loop_terminou()) return std::nullopt;
  return futuro.get();
}

// Where a chooser opens. A folder chooser given no folder would open on
// GTK's list of recent places, which holds no folders and ignores a typed
// path: it opens in the home folder instead. Asks the disk, so not on the
// main thread.
std::optional<std::string> pasta_de_partida(const std::optional<std::string>& pedida, bool de_pastas) {
  if (pedida && g_file_test(pedida->c_str(), G_FILE_TEST_IS_DIR)) return pedida;
  if (de_pastas) return std::string(g_get_home_dir());
  return std::nullopt;
}

}  // namespace

Escolhidos AplicacaoGtk::escolher(const Escolha& e) {
  // Taken here, on the caller's thread: a refusal costs the main thread nothing.
  auto vaga = seletores_.reservar(e.janela);
  if (!vaga) return SeletorJaAberto{};
  const auto inicio = pasta_de_partida(e.pasta_inicial, e.pasta);
  return mostrar_seletor(std::move(vaga), [this, e, inicio] {
    GtkFileChooserNative* d = gtk_file_chooser_native_new(
        e.titulo.c_str(), janela_para_dialogo(e.janela),
        e.pasta ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), e.varios && !e.pasta);
    if (inicio) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), inicio->c_str());
    return d;
  });
}

DestinoEscolhido AplicacaoGtk::escolher_destino(const Destino& d) {
  auto vaga = seletores_.reservar(d.janela);
  if (!vaga) return SeletorJaAberto{};
  const auto inicio = pasta_de_partida(d.pasta_inicial, false);
  auto r = mostrar_seletor(std::move(vaga), [this, d, inicio] {
    GtkFileChooserNative* c =
        gtk_file_chooser_native_new(d.titulo.c_str(), janela_para_dialogo(d.janela), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    // GTK replaces a chosen file silently unless told to ask first.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(c), TRUE);
    if (inicio) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(c), inicio->c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(c), d.nome.c_str());
    if (!d.extensoes.empty()) {
      // The chooser owns the filter once added.
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, d.filtro.c_str());
      for (const std::string& e : d.extensoes) gtk_file_filter_add_pattern(f, ("*." + e).c_str());
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(c), f);
    }
    return c;
  });
  if (!r || r->empty()) return std::optional<std::string>{};
  return std::optional<std::string>(r->front());
}

void AplicacaoGtk::informar(const std::string& titulo, const std::string& texto) {
  GtkWidget* d = gtk_message_dialog_new(janela_para_dialogo(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                        GTK_BUTTONS_OK, "%s", titulo.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", texto.c_str());
  gtk_window_set_title(GTK_WINDOW(d), titulo.c_str());
  g_signal_connect(d, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(d);
}

}  // namespace framework::gtk
