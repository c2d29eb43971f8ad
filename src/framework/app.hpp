#pragma once
// The application as the program's code sees it. The GTK/WebKit side lives in
// framework/gtk; everything here is free of toolkit headers so that command
// bodies and their tests can run without a display.
#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/json.hpp"
#include "framework/margens.hpp"

namespace framework {

// A rectangle in logical pixels: the position of a window's content area on
// the desktop and its size.
struct Retangulo {
  double x = 0, y = 0, largura = 0, altura = 0;
  bool operator==(const Retangulo&) const = default;
};

struct Monitor {
  Retangulo area;      // the whole monitor
  Retangulo trabalho;  // without panels and docks
  double fator = 1;    // scale factor
};

// A native menu bar, as data. Top-level entries are submenus.
struct ItemDeMenu {
  enum class Tipo { Normal, Separador, Submenu, Predefinido };
  Tipo tipo = Tipo::Normal;
  std::string id;      // reported to the menu handler (Normal)
  std::string texto;   // with "_" before the mnemonic letter, if any
  std::string atalho;  // shortcut text shown beside the item ("Ctrl+O")
  // Binds the shortcut in the toolkit. Only for keys the page never sees:
  // a bound key runs before the page and cannot be overridden by it.
  bool ligar_atalho = false;
  bool habilitado = true;
  // Predefinido: "undo", "redo", "cut", "copy", "paste", "select_all",
  // "minimize", "maximize", "close_window". They act on the focused window.
  std::string predefinido;
  std::vector<ItemDeMenu> filhos;

  bool operator==(const ItemDeMenu&) const = default;
};

// A blocking two-button message dialog.
struct Pergunta {
  std::string titulo;
  std::string texto;
  std::string confirmar;  // first button; answers true
  std::string cancelar;
  bool aviso = true;      // warning level
};

// A native file or folder chooser.
struct Escolha {
  bool pasta = false;      // a folder instead of files
  bool varios = false;     // several files
  std::string titulo;
  std::optional<std::string> pasta_inicial;
  std::string janela;  // label of the parent window; the focused one when it has none
};

// A native chooser of a file to write: the user names a new file or picks
// one to replace (the chooser asks before replacing).
struct Destino {
  std::string titulo;
  std::string nome;  // proposed file name
  std::string filtro;  // the filter's name
  std::vector<std::string> extensoes;  // without the dot
  std::optional<std::string> pasta_inicial;
  std::string janela;  // label of the parent window; the focused one when it has none
};

// A chooser not shown because its window already shows one (each window has
// one at a time, see seletores_abertos.hpp).
struct SeletorJaAberto {};

// What an open chooser answers: the chosen paths, nothing when cancelled or
// once the event loop has ended, or the refusal.
using Escolhidos = std::variant<std::optional<std::vector<std::string>>, SeletorJaAberto>;
// What a save chooser answers, likewise with one path.
using DestinoEscolhido = std::variant<std::optional<std::string>, SeletorJaAberto>;

// How a window's page goes to paper.
struct Impressao {
  // The paper by its PWG name ("iso_a4", "na_letter"); empty for the
  // system's default.
  std::string papel;
  bool paisagem = false;
  double margem_mm = 0;  // the same on every side
  // Room for the margin boxes, on top of the margin: above the printed area
  // for the top boxes, below it for the bottom ones.
  double cabeca_mm = 0, pe_mm = 0;
  std::vector<CaixaDeMargem> caixas;
  // The job's name, and the file a print to a file proposes: this name in
  // this folder, with the extension of the format chosen.
  std::string nome;
  std::optional<std::string> pasta;
  // A PDF file to write without asking anything, instead of the print
  // dialog. It appears whole: written in the job's private folder and moved
  // there once complete.
  std::optional<std::string> arquivo_pdf;
};

// What the web engine says of the page a window is loading or shows.
struct EstadoDaCarga {
  // How long since the window's current load began.
  std::chrono::milliseconds desde_o_inicio{0};
  // The load put a new document in place of the one before; false while
  // the engine still waits for the document.
  bool confirmada = false;
  // The engine asked for the page's document and is held without an answer
  // (Configuracao::paginas_presas in the GTK framework: tests only).
  bool documento_retido = false;
  // The load failed (not one the program cancelled or replaced).
  bool falhou = false;
  // How long the page's process has not answered the engine's pings; zero
  // while it answers.
  std::chrono::milliseconds sem_resposta{0};
};

// One window of the program: a top-level window holding one web view.
// Every method must be called on the main thread.
class Janela {
 public:
  virtual ~Janela() = default;
  virtual const std::string& rotulo() const = 0;
  virtual bool visivel() const = 0;
  virtual void mostrar() = 0;
  virtual void esconder() = 0;
  virtual void focar() = 0;
  virtual bool focada() const = 0;
  virtual void minimizar() = 0;
  virtual void desminimizar() = 0;
  virtual bool minimizada() const = 0;
  virtual void maximizar() = 0;
  virtual bool maximizada() const = 0;
  virtual void tela_cheia(bool sim) = 0;
  virtual bool em_tela_cheia() const = 0;
  // The content area on the desktop, or nothing when it cannot be measured.
  virtual std::optional<Retangulo> conteudo() const = 0;
  // Places and sizes the content area (also while hidden).
  virtual void posicionar(const Retangulo& r) = 0;
  virtual double fator() const = 0;
  // The monitor showing most of the window, or nothing.
  virtual std::optional<Monitor> monitor() const = 0;
  // The whole window on the desktop, the window manager's frame included, in
  // physical pixels (logical pixels times fator()); nothing when it cannot be
  // measured.
  virtual std::optional<Retangulo> moldura() const = 0;
  // The display server's id of the top-level window, as the stacking lists
  // name it; nothing on a display without such ids or before it is realised.
  virtual std::optional<std::uint64_t> id_nativo() const = 0;
  // An editing command on the web view: "Undo", "Redo", "Cut", "Copy",
  // "Paste", "SelectAll".
  virtual void executar_edicao(std::string_view comando) = 0;
  // Prints the page: opens the print dialog parented to this window, or
  // writes `arquivo_pdf`. Returns at once: the text of the refusal when the
  // print cannot start (one of this window's is still under way: the web
  // engine does not survive two at once), else nothing, and `ao_terminar`
  // runs later on the main thread with the error text when the job failed,
  // or nothing when it printed or the user cancelled.
  virtual std::optional<std::string> imprimir(const Impressao& impressao,
                                              std::function<void(std::optional<std::string> erro)> ao_terminar) = 0;
  // Asks to close: raises a close request that the window-event handler may
  // prevent.
  virtual void fechar() = 0;
  // Destroys at once, without a close request.
  virtual void destruir() = 0;
  // The page now in the window has reached the host: its scripts run and
  // its bridge works. False from a new document, or its process's end, until
  // its first call. A page busy laying out a large file may be slow to say it
  // is ready, but it has called long before.
  virtual bool pagina_viva() const = 0;
  // The load of the page now in the window, as the engine reports it.
  virtual EstadoDaCarga estado_da_carga() const = 0;
  // Loads the window's page again in a web process of its own: the one
  // before may be hung, and is ended first. Events sent meanwhile wait for
  // the new page.
  virtual void recarregar() = 0;
  // Puts a plain message where the page was, for a page that cannot be
  // shown; the page comes back by itself if it says it is ready after all.
  virtual void mostrar_falha(const std::string& texto) = 0;
};

struct ConfigJanela {
  std::string rotulo;
  std::string endereco = "index.html";  // relative to the page's origin
  std::string titulo;
  int largura = 800, altura = 600;
  int largura_minima = 0, altura_minima = 0;
  bool redimensionavel = true;
  bool tela_cheia = false;
  bool visivel = true;
  // The window title follows the page's own title (a document window names
  // the file on screen).
  bool titulo_da_pagina = false;
  // The title bar offers no minimise button (where the window manager
  // honours the request).
  bool minimizavel = true;
  // Files dragged from other programs can be dropped on it.
  bool recebe_arquivos = true;
};

// An answer to one page call, used exactly once, from any thread.
class Resposta {
 public:
  virtual ~Resposta() = default;
  virtual void ok(Json valor) = 0;
  virtual void erro(Json valor) = 0;
  // The same answer as ok() with the value it was written from.
  virtual void ok(JsonEscrito escrito) { ok(Json::parse(escrito.texto)); }
};

class App;

// Arguments the bridge could not read: not JSON, or nested too deep. The
// top-level key under which reading failed ("args" when there is none) and
// the reason, for the command's argument error.
struct ArgumentosIlegiveis {
  std::string chave;
  std::string motivo;
};

struct Chamada {
  std::string nome;
  // Named arguments. Empty when the page sent raw bytes instead of JSON, or
  // when they could not be read (see `ilegiveis`).
  std::optional<Json> args;
  std::string rotulo;  // the calling window
  App* app = nullptr;
  std::shared_ptr<Resposta> resposta;
  std::optional<ArgumentosIlegiveis> ilegiveis;
  // Where the call stands among all calls in the order they arrived (from 1),
  // for commands whose later calls must win over earlier ones still running.
  std::uint64_t ordem = 0;
};

// PaginaTerminada: the process of the window's page ended by itself (a
// crash, the kernel's memory killer): the window stays, showing nothing.
enum class TipoEventoDeJanela { Movida, Redimensionada, PedidoDeFechar, Soltura, Destruida, PaginaTerminada };

struct EventoDeJanela {
  TipoEventoDeJanela tipo;
  std::vector<std::string> caminhos;  // Soltura
  // PedidoDeFechar: set to true to keep the window open.
  bool* impedir = nullptr;
  std::string motivo{};  // PaginaTerminada: why, for the log
};

enum class TipoEventoDoApp { Pronto, PedidoDeSaida, Saida };

struct EventoDoApp {
  TipoEventoDoApp tipo;
  std::optional<int> codigo;  // PedidoDeSaida
  // PedidoDeSaida: set to true to keep running (ignored for the restart code).
  bool* impedir = nullptr;
};

// Exit code that asks for a restart; such an exit request cannot be prevented.
inline constexpr int CODIGO_REINICIO = 2147483647;

class App {
 public:
  virtual ~App() = default;

  // Labels of the open windows, in creation order. Main thread.
  virtual std::vector<std::string> rotulos() const = 0;
  // A window by label, or null. Main thread.
  virtual Janela* janela(std::string_view rotulo) = 0;

  // Builds a window (with its web view loading the page). Main thread.
  // Answers the error text when it cannot be built.
  virtual std::optional<std::string> criar_janela(const ConfigJanela& config) = 0;

  virtual std::vector<Monitor> monitores() const = 0;

  // Stacking order of the desktop's top-level windows, top first, by native
  // id. The window manager's own list, nothing when no window manager keeps
  // one. Main thread.
  virtual std::optional<std::vector<std::uint64_t>> pilha_do_gerenciador() const = 0;
  // The display server's order of the root's children, top first: without a
  // window manager these are the program's own top-level windows. Main thread.
  virtual std::vector<std::uint64_t> pilha_do_servidor() const = 0;

  // The native question, parented to the focused window. Called from any
  // thread but the main one, which shows it; blocks until answered. False
  // once the event loop has ended.
  virtual bool perguntar(const Pergunta& p) = 0;

  // The native chooser, parented to its window. Called from any thread but
  // the main one; blocks until the user decides. The chosen paths (as the
  // file system names them), or nothing when cancelled or once the event
  // loop has ended; refused at once while the window shows another chooser.
  // A folder chooser without a starting folder starts in the home folder.
  virtual Escolhidos escolher(const Escolha& e) = 0;

  // The save chooser, from any thread but the main one; blocks until the
  // user decides. The chosen path, or nothing when cancelled or once the
  // event loop has ended; refused as above.
  virtual DestinoEscolhido escolher_destino(const Destino& d) = 0;

  // A one-button information box (the About box), parented to the focused
  // window; does not wait. Main thread.
  virtual void informar(const std::string& titulo, const std::string& texto) = 0;

  // Sets the menu bar of every document window (and of windows made later).
  // Main thread. The error text when it cannot be set.
  virtual std::optional<std::string> definir_menu(const std::vector<ItemDeMenu>& menu) = 0;
  // Receives the id of every chosen menu item, on the main thread.
  virtual void ao_menu(std::function<void(App&, const std::string& id)> tratador) = 0;

  // Events to pages: to every window, or to the window of one label. Any
  // thread; events sent before a page is ready wait for it. Answer an error
  // text when the event cannot be sent.
  virtual std::optional<std::string> emitir(std::string_view evento, const Json& payload) = 0;
  virtual std::optional<std::string> emitir_para(std::string_view rotulo, std::string_view evento,
                                                 const Json& payload) = 0;

  // Requests the exit with a code (runs the exit request through the run-event
  // handler). Any thread.
  virtual void sair(int codigo) = 0;

  // The factor the program's watchdogs and polls run at (relogios.hpp): 1
  // except under automation. Any thread.
  virtual double escala_dos_relogios() const { return 1.0; }
  // True when the program was started to be driven by a test (--automation).
  virtual bool sob_automacao() const { return false; }

  // Managed state: one object per type, registered at start and kept for the
  // life of the process.
  template <class T>
  void registrar(std::shared_ptr<T> objeto) {
    std::lock_guard lk(trava_estados_);
    estados_[std::type_index(typeid(T))] = std::move(objeto);
  }
  template <class T>
  T* estado() const {
    std::lock_guard lk(trava_estados_);
    auto it = estados_.find(std::type_index(typeid(T)));
    if (it == estados_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(it->second).get();
  }
  // For state registered at start-up, before anything can ask for it: its
  // absence is a programming fault, so the process stops, naming the type.
  template <class T>
  T& exigir() const {
    if (T* t = estado<T>()) return *t;
    estado_ausente(typeid(T));
  }

 private:
  [[noreturn]] static void estado_ausente(const std::type_info& tipo);

  mutable std::mutex trava_estados_;
  std::unordered_map<std::type_index, std::any> estados_;
};

// The names the framework accepts for events: letters, digits and - / : _
bool nome_de_evento_valido(std::string_view nome);

}  // namespace framework
