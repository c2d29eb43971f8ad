// Printing a window's page. WebKit lays the page out into a PDF with the
// page setup asked for, leaving room in the margins; a GTK print operation
// then prints that PDF page by page and draws the margin boxes, which WebKit
// does not draw, with the page numbers only the finished layout knows.
#include "framework/gtk/interno.hpp"

#include <gio/gio.h>
#include <poppler.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "framework/tarefas.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/log.hpp"
#include "platform/pastas_de_trabalho.hpp"

namespace framework::gtk {

namespace {

constexpr double PT_POR_MM = 72.0 / 25.4;
// Between the bottom boxes when both are there.
constexpr double VAO_ENTRE_CAIXAS_MM = 3;
// Each job's folder in the temporary folder: the whole document, laid out,
// lies there until the job ends.
constexpr std::string_view PREFIXO_DA_PASTA = "kelvaro-impressao-";

// One print job, from the request to its end. It names its window by
// number: the window can close while WebKit lays the page out.
struct Trabalho {
  AplicacaoGtk* app = nullptr;
  std::uint64_t janela = 0;
  Impressao pedido;
  std::shared_ptr<bool> em_andamento;  // the window's own flag, cleared at the end
  // Private; holds the laid-out PDF and, for `arquivo_pdf`, the printed one
  // until it is complete.
  std::optional<platform::PastaDeTrabalho> pasta;
  std::string paginas_pdf;
  std::string impresso;  // for `arquivo_pdf`, until it is whole
  // WebKit does not keep its operation alive while it prints, so the job
  // holds it until WebKit says it finished.
  Ref<WebKitPrintOperation> web;
  Ref<PopplerDocument> paginas;
  int total = 0;
  Ref<GtkPrintOperation> operacao;
  std::optional<std::string> erro;
  std::function<void(std::optional<std::string>)> ao_terminar;
  bool terminou = false;
};

// The jobs under way, whose folders the program's end removes: a job whose
// dialog is still open then never hears its end. Main thread.
std::set<Trabalho*>& trabalhos() {
  static std::set<Trabalho*> t;
  return t;
}

// The printed file moved to `destino`. Across file systems it is copied
// beside the target under another name and renamed there, so the target
// appears whole.
std::optional<std::string> entregar(const std::string& impresso, const std::string& destino) {
  if (std::rename(impresso.c_str(), destino.c_str()) == 0) return std::nullopt;
  if (errno != EXDEV) return "rename " + destino + ": " + std::string(g_strerror(errno));
  const std::string parcial = destino + ".parcial";
  auto de = Ref<GFile>::adotar(g_file_new_for_path(impresso.c_str()));
  auto para = Ref<GFile>::adotar(g_file_new_for_path(parcial.c_str()));
  ErroG e;
  if (!g_file_copy(de.get(), para.get(), G_FILE_COPY_OVERWRITE, nullptr, nullptr, nullptr, &e)) {
    std::remove(parcial.c_str());
    return e.texto("?");
  }
  if (std::rename(parcial.c_str(), destino.c_str()) != 0) {
    std::string erro = "rename " + destino + ": " + std::string(g_strerror(errno));
    std::remove(parcial.c_str());
    return erro;
  }
  return std::nullopt;
}

// Ends the job once. The objects go on a later turn: this can run inside
// one of their signals.
void terminar(Trabalho* t) {
  if (t->terminou) return;
  t->terminou = true;
  trabalhos().erase(t);
  const auto& pdf = t->pedido.arquivo_pdf;
  if (pdf && !t->erro) t->erro = entregar(t->impresso, *pdf);
  if (t->pasta) t->pasta->remover();
  *t->em_andamento = false;
  auto ao_terminar = std::move(t->ao_terminar);
  const std::optional<std::string> erro = t->erro;
  tarefas::na_proxima_volta([t] { delete t; });
  if (ao_terminar) ao_terminar(erro);
}

Ref<GtkPageSetup> papel_de(const Impressao& imp) {
  auto pagina = Ref<GtkPageSetup>::adotar(gtk_page_setup_new());
  if (!imp.papel.empty()) {
    GtkPaperSize* papel = gtk_paper_size_new(imp.papel.c_str());
    gtk_page_setup_set_paper_size(pagina.get(), papel);
    gtk_paper_size_free(papel);
  }
  gtk_page_setup_set_orientation(pagina.get(),
                                 imp.paisagem ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  return pagina;
}

// The print settings carry paper and orientation too: the dialog starts
// from them, and a file printer takes them instead of the page setup's.
Ref<GtkPrintSettings> ajustes_de(GtkPageSetup* pagina) {
  auto ajustes = Ref<GtkPrintSettings>::adotar(gtk_print_settings_new());
  gtk_print_settings_set_paper_size(ajustes.get(), gtk_page_setup_get_paper_size(pagina));
  gtk_print_settings_set_orientation(ajustes.get(), gtk_page_setup_get_orientation(pagina));
  return ajustes;
}

// ---------------------------------------------------------------- the boxes

Ref<PangoLayout> texto_da_caixa(cairo_t* cr, const CaixaDeMargem& c, std::string_view texto) {
  auto layout = Ref<PangoLayout>::adotar(pango_cairo_create_layout(cr));
  PangoContext* contexto = pango_layout_get_context(layout.get());
  // The drawing is in points, so 72 units an inch keep a 9 pt font 9 pt
  // tall; unhinted metrics keep the text as wide as on any other paper.
  pango_cairo_context_set_resolution(contexto, 72);
  cairo_font_options_t* opcoes = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opcoes, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opcoes, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(contexto, opcoes);
  cairo_font_options_destroy(opcoes);
  pango_layout_context_changed(layout.get());
  PangoFontDescription* fonte = pango_font_description_from_string(c.fonte.c_str());
  pango_layout_set_font_description(layout.get(), fonte);
  pango_font_description_free(fonte);
  // The page's direction, whatever script the text starts with: the box
  // stays where its corner is.
  pango_layout_set_auto_dir(layout.get(), FALSE);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_text(layout.get(), texto.data(), static_cast<int>(texto.size()));
  return layout;
}

void medir(PangoLayout* l, double& largura, double& altura) {
  PangoRectangle r;
  pango_layout_get_extents(l, nullptr, &r);
  largura = static_cast<double>(r.width) / PANGO_SCALE;
  altura = static_cast<double>(r.height) / PANGO_SCALE;
}

// `texto` laid out in at most `limite` points: whole when it fits, else
// the part that fits followed by "…", where Pango would cut it. The
// ellipsis is a character of its own: Pango's carries the text it hides,
// which a PDF reader would then copy and find as if it were printed.
Ref<PangoLayout> cortado(cairo_t* cr, const CaixaDeMargem& c, std::string_view texto, double limite) {
  Ref<PangoLayout> l = texto_da_caixa(cr, c, texto);
  pango_layout_set_width(l.get(), static_cast<int>(std::max(0.0, limite) * PANGO_SCALE));
  pango_layout_set_ellipsize(l.get(), PANGO_ELLIPSIZE_END);
  if (!pango_layout_is_ellipsized(l.get())) return l;
  std::size_t corte = texto.size();
  PangoLayoutLine* linha = pango_layout_get_line_readonly(l.get(), 0);
  for (GSList* r = linha ? linha->runs : nullptr; r; r = r->next) {
    const PangoItem* item = static_cast<PangoGlyphItem*>(r->data)->item;
    if (item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS)
      corte = std::min(corte, static_cast<std::size_t>(std::max(0, item->offset)));
  }
  return texto_da_caixa(cr, c, std::string(texto.substr(0, corte)) + "\u2026");
}

// One line of a box laid out in at most `limite` points: a layout, or two
// side by side when a path's folders gave way before its last component.
struct LinhaPronta {
  std::vector<Ref<PangoLayout>> partes;
  double largura = 0, altura = 0;
};

LinhaPronta dispor_linha(cairo_t* cr, const CaixaDeMargem& c, std::string_view texto, double limite) {
  LinhaPronta p;
  Ref<PangoLayout> inteira = texto_da_caixa(cr, c, texto);
  medir(inteira.get(), p.largura, p.altura);
  if (p.largura <= limite) {
    p.partes.push_back(std::move(inteira));
    return p;
  }
  const std::size_t barra = c.caminhos ? texto.find_last_of('/') : std::string_view::npos;
  if (barra == std::string_view::npos || barra == 0) {
    p.partes.push_back(cortado(cr, c, texto, limite));
    medir(p.partes.back().get(), p.largura, p.altura);
    return p;
  }
  Ref<PangoLayout> ultimo = cortado(cr, c, texto.substr(barra), limite);
  double largura_do_ultimo = 0;
  medir(ultimo.get(), largura_do_ultimo, p.altura);
  // The folders keep what room is left, if it holds more than the ellipsis.
  Ref<PangoLayout> pastas = cortado(cr, c, texto.substr(0, barra), limite - largura_do_ultimo);
  double largura_das_pastas = 0, altura = 0;
  medir(pastas.get(), largura_das_pastas, altura);
  p.largura = largura_do_ultimo;
  if (largura_das_pastas + largura_do_ultimo <= limite) {
    p.partes.push_back(std::move(pastas));
    p.largura += largura_das_pastas;
  }
  p.partes.push_back(std::move(ultimo));
  return p;
}

// The boxes of page `n` on a page `largura` by `altura` points. Their lines
// were made ready for paper when the job began (linha_para_o_papel): what
// is laid out here, on every page, is short whatever the texts sent.
void desenhar_caixas(cairo_t* cr, const Impressao& imp, double largura, double altura, int n, int total) {
  using Canto = CaixaDeMargem::Canto;
  const double m = imp.margem_mm * PT_POR_MM;
  const double topo = m + imp.cabeca_mm * PT_POR_MM;
  const double base = altura - m - imp.pe_mm * PT_POR_MM;
  const double esquerda = m, direita = largura - m;
  const double area = std::max(1.0, direita - esquerda);
  // The right box first: the left one on the same edge gives way to it.
  double ocupado_a_direita = 0;
  for (const Canto canto : {Canto::BaseDireita, Canto::BaseEsquerda, Canto::TopoEsquerda}) {
    for (const CaixaDeMargem& c : imp.caixas) {
      if (c.canto != canto) continue;
      double limite = area;
      if (canto == Canto::BaseEsquerda && ocupado_a_direita > 0)
        limite = std::max(area / 4, area - ocupado_a_direita - VAO_ENTRE_CAIXAS_MM * PT_POR_MM);
      std::vector<LinhaPronta> linhas;
      double altura_da_caixa = 0, largura_da_caixa = 0;
      for (const std::string& linha : c.linhas) {
        const std::string texto = c.numerada ? numerar(linha, n, total) : linha;
        if (texto.empty()) continue;
        linhas.push_back(dispor_linha(cr, c, texto, limite));
        altura_da_caixa += linhas.back().altura;
        largura_da_caixa = std::max(largura_da_caixa, linhas.back().largura);
      }
      if (linhas.empty()) continue;
      const double afastamento = c.afastamento_mm * PT_POR_MM;
      double x = esquerda, y = base + afastamento;
      if (canto == Canto::TopoEsquerda) y = topo - afastamento - altura_da_caixa;
      if (canto == Canto::BaseDireita) {
        x = direita - largura_da_caixa;
        ocupado_a_direita = std::max(ocupado_a_direita, largura_da_caixa);
      }
      cairo_save(cr);
      cairo_set_source_rgb(cr, ((c.cor >> 16) & 0xff) / 255.0, ((c.cor >> 8) & 0xff) / 255.0, (c.cor & 0xff) / 255.0);
      for (const LinhaPronta& l : linhas) {
        double xi = canto == Canto::BaseDireita ? direita - l.largura : x;
        for (const Ref<PangoLayout>& parte : l.partes) {
          double w = 0, h = 0;
          medir(parte.get(), w, h);
          cairo_move_to(cr, xi, y);
          pango_cairo_show_layout(cr, parte.get());
          xi += w;
        }
        y += l.altura;
      }
      cairo_restore(cr);
    }
  }
}

// ------------------------------------------------------- printing the PDF

void ao_desenhar(GtkPrintOperation*, GtkPrintContext* contexto, gint numero, gpointer dados) {
  auto* t = static_cast<Trabalho*>(dados);
  auto pagina = Ref<PopplerPage>::adotar(poppler_document_get_page(t->paginas.get(), numero));
  if (!pagina) return;
  double largura = 0, altura = 0;
  poppler_page_get_size(pagina.get(), &largura, &altura);
  cairo_t* cr = gtk_print_context_get_cairo_context(contexto);
  cairo_save(cr);
  // A printer that insists on another paper gets the page scaled to fit.
  const double w = gtk_print_context_get_width(contexto), h = gtk_print_context_get_height(contexto);
  if (largura > 0 && altura > 0 && (std::fabs(w - largura) > 0.5 || std::fabs(h - altura) > 0.5)) {
    const double escala = std::min(w / largura, h / altura);
    cairo_scale(cr, escala, escala);
  }
  poppler_page_render_for_printing(pagina.get(), cr);
  desenhar_caixas(cr, t->pedido, largura, altura, numero + 1, t->total);
  cairo_restore(cr);
}

void ao_concluir(GtkPrintOperation* op, GtkPrintOperationResult resultado, gpointer dados) {
  auto* t = static_cast<Trabalho*>(dados);
  if (resultado == GTK_PRINT_OPERATION_RESULT_ERROR && !t->erro) {
    ErroG e;
    gtk_print_operation_get_error(op, &e);
    t->erro = e.texto("?");
  }
  terminar(t);
}

// The file a print to a file proposes: the document's name in its folder.
void propor_arquivo(GtkPrintSettings* ajustes, const Impressao& imp) {
  if (!imp.nome.empty()) gtk_print_settings_set(ajustes, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, imp.nome.c_str());
  // A folder name, not a URI, for the file printer.
  if (imp.pasta) gtk_print_settings_set(ajustes, GTK_PRINT_SETTINGS_OUTPUT_DIR, imp.pasta->c_str());
}

void imprimir_paginas(Trabalho* t) {
  Texto uri(g_filename_to_uri(t->paginas_pdf.c_str(), nullptr, nullptr));
  ErroG e;
  if (uri) t->paginas = Ref<PopplerDocument>::adotar(poppler_document_new_from_file(uri.get(), nullptr, &e));
  if (!t->paginas) {
    t->erro = e.texto("?");
    return terminar(t);
  }
  t->total = poppler_document_get_n_pages(t->paginas.get());
  if (t->total <= 0) return terminar(t);

  const bool para_arquivo = t->pedido.arquivo_pdf.has_value();
  GtkWindow* pai = nullptr;
  if (!para_arquivo) {
    JanelaGtk* j = t->app->por_numero(t->janela);
    // Nobody is left to answer a dialog.
    if (!j || !j->aberta()) return terminar(t);
    pai = j->janela_gtk();
  }
  t->operacao = Ref<GtkPrintOperation>::adotar(gtk_print_operation_new());
  GtkPrintOperation* op = t->operacao.get();
  Ref<GtkPageSetup> papel = papel_de(t->pedido);
  Ref<GtkPrintSettings> ajustes = ajustes_de(papel.get());
  propor_arquivo(ajustes.get(), t->pedido);
  gtk_print_operation_set_default_page_setup(op, papel.get());
  gtk_print_operation_set_print_settings(op, ajustes.get());
  gtk_print_operation_set_n_pages(op, t->total);
  // The laid-out pages already hold their margins.
  gtk_print_operation_set_use_full_page(op, TRUE);
  gtk_print_operation_set_unit(op, GTK_UNIT_POINTS);
  if (!t->pedido.nome.empty()) gtk_print_operation_set_job_name(op, t->pedido.nome.c_str());
  // The dialog answers through the operation's signals: a dialog run in a
  // loop of its own would nest every other window's work inside it.
  gtk_print_operation_set_allow_async(op, TRUE);
  if (para_arquivo) gtk_print_operation_set_export_filename(op, t->impresso.c_str());
  g_signal_connect(op, "draw-page", G_CALLBACK(ao_desenhar), t);
  g_signal_connect(op, "done", G_CALLBACK(ao_concluir), t);
  ErroG erro;
  const GtkPrintOperationResult r = gtk_print_operation_run(
      op, para_arquivo ? GTK_PRINT_OPERATION_ACTION_EXPORT : GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, pai, &erro);
  if (r == GTK_PRINT_OPERATION_RESULT_IN_PROGRESS || t->terminou) return;
  if (r == GTK_PRINT_OPERATION_RESULT_ERROR && !t->erro) t->erro = erro.texto("?");
  terminar(t);
}

// ------------------------------------------------------ laying the page out

void ao_falhar_web(WebKitPrintOperation*, GError* erro, gpointer dados) {
  auto* t = static_cast<Trabalho*>(dados);
  if (!t->erro) t->erro = erro && erro->message ? erro->message : "?";
}

void ao_acabar_web(WebKitPrintOperation* op, gpointer dados) {
  auto* t = static_cast<Trabalho*>(dados);
  g_signal_handlers_disconnect_by_data(op, t);
  // The operation's last reference goes after its signal has returned.
  tarefas::na_proxima_volta([t] {
    t->web = {};
    if (t->erro) terminar(t);
    else imprimir_paginas(t);
  });
}

// The page laid out on the paper asked for, the margins grown by the room
// the boxes take.
void dispor(Trabalho* t, WebKitWebView* view) {
  const Impressao& imp = t->pedido;
  Ref<GtkPageSetup> pagina = papel_de(imp);
  gtk_page_setup_set_top_margin(pagina.get(), imp.margem_mm + imp.cabeca_mm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(pagina.get(), imp.margem_mm + imp.pe_mm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(pagina.get(), imp.margem_mm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(pagina.get(), imp.margem_mm, GTK_UNIT_MM);
  Ref<GtkPrintSettings> ajustes = ajustes_de(pagina.get());
  Texto uri(g_filename_to_uri(t->paginas_pdf.c_str(), nullptr, nullptr));
  gtk_print_settings_set_printer(ajustes.get(), "Print to File");
  gtk_print_settings_set(ajustes.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  if (uri) gtk_print_settings_set(ajustes.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  t->web = Ref<WebKitPrintOperation>::adotar(webkit_print_operation_new(view));
  webkit_print_operation_set_page_setup(t->web.get(), pagina.get());
  webkit_print_operation_set_print_settings(t->web.get(), ajustes.get());
  g_signal_connect(t->web.get(), "failed", G_CALLBACK(ao_falhar_web), t);
  g_signal_connect(t->web.get(), "finished", G_CALLBACK(ao_acabar_web), t);
  webkit_print_operation_print(t->web.get());
}

}  // namespace

std::optional<std::string> JanelaGtk::imprimir(const Impressao& imp,
                                               std::function<void(std::optional<std::string>)> ao_terminar) {
  tarefas::exigir_thread_principal("Janela::imprimir");
  if (!view_ || !janela_) return JANELA_NAO_ENCONTRADA.com({rotulo_});
  if (*imprimindo_) return std::string(std::string_view(IMPRESSAO_EM_ANDAMENTO));
  auto pasta = platform::PastaDeTrabalho::criar(g_get_tmp_dir(), PREFIXO_DA_PASTA);
  if (!pasta.ok()) return PASTA_TEMPORARIA.com({platform::texto_do_sistema(pasta.erro())});
  auto* t = new Trabalho;
  t->app = &app_;
  t->janela = numero_;
  t->pedido = imp;
  // Once here rather than on every page: a header of any length is then as
  // quick to print as a short one.
  for (CaixaDeMargem& c : t->pedido.caixas)
    for (std::string& linha : c.linhas) linha = linha_para_o_papel(linha, c.caminhos);
  t->em_andamento = imprimindo_;
  t->paginas_pdf = pasta.valor().caminho() + "/paginas.pdf";
  t->impresso = pasta.valor().caminho() + "/impresso.pdf";
  t->pasta = std::move(pasta).valor();
  t->ao_terminar = std::move(ao_terminar);
  *imprimindo_ = true;
  trabalhos().insert(t);
  dispor(t, view_);
  return std::nullopt;
}

void limpar_sobras_de_impressao() {
  platform::limpar_pastas_de_trabalho(g_get_tmp_dir(), PREFIXO_DA_PASTA, [](const std::string& linha) {
    platform::log_linha("[impressao] " + linha);
  });
}

void encerrar_impressoes() {
  for (Trabalho* t : trabalhos())
    if (t->pasta) t->pasta->remover();
  trabalhos().clear();
}

}  // namespace framework::gtk
