#pragma once
// The application as the program's code sees it. The GTK/WebKit side lives in
// framework/gtk; everything here is free of toolkit headers so that command
// bodies and their tests can run without a display.
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/json.hpp"

namespace fw {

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
  // Asks to close: raises a close request that the window-event handler may
  // prevent.
  virtual void fechar() = 0;
  // Destroys at once, without a close request.
  virtual void destruir() = 0;
};

// An answer to one page call, used exactly once, from any thread.
class Resposta {
 public:
  virtual ~Resposta() = default;
  virtual void ok(Json valor) = 0;
  virtual void erro(Json valor) = 0;
};

class App;

struct Chamada {
  std::string nome;
  // Named arguments. Empty when the page sent raw bytes instead of JSON.
  std::optional<Json> args;
  std::string rotulo;  // the calling window
  App* app = nullptr;
  std::shared_ptr<Resposta> resposta;
};

enum class TipoEventoDeJanela { Movida, Redimensionada, PedidoDeFechar, Soltura, Destruida };

struct EventoDeJanela {
  TipoEventoDeJanela tipo;
  std::vector<std::string> caminhos;  // Soltura
  // PedidoDeFechar: set to true to keep the window open.
  bool* impedir = nullptr;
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

  // Events to pages: to every window, or to the window of one label. Any
  // thread; events sent before a page is ready wait for it. Answer an error
  // text when the event cannot be sent.
  virtual std::optional<std::string> emitir(std::string_view evento, const Json& payload) = 0;
  virtual std::optional<std::string> emitir_para(std::string_view rotulo, std::string_view evento,
                                                 const Json& payload) = 0;

  // Requests the exit with a code (runs the exit request through the run-event
  // handler). Any thread.
  virtual void sair(int codigo) = 0;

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

 private:
  mutable std::mutex trava_estados_;
  std::unordered_map<std::type_index, std::any> estados_;
};

// The names the framework accepts for events: letters, digits and - / : _
bool nome_de_evento_valido(std::string_view nome);

}  // namespace fw
