#pragma once
// Builds and runs the application on GTK 3 + WebKitGTK.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/recursos.hpp"

namespace framework::gtk {

using framework::ConfigJanela;

struct Configuracao {
  std::string identificador;  // names the web view's data folder
  std::string nome;           // the program's name, also the automation browser name
  std::string versao;         // "major.minor.patch"
  std::string politica;       // Content-Security-Policy of every served HTML file
  std::string esquema;        // the pages' own URI scheme: they load from <esquema>://localhost
  ConfigJanela janela_principal;
  // Label patterns ('*' for any run) of the windows whose pages may use the
  // framework's event operations.
  std::vector<std::string> janelas_com_eventos;
  // Windows that get no menu bar.
  std::vector<std::string> janelas_sem_menu;
  // Further windows the automation driver asks for take this prefix and the
  // lowest free number from 2.
  std::string prefixo_das_outras_janelas;
  const TabelaDeRecursos* paginas = nullptr;
  const TabelaDeRecursos* icones = nullptr;  // PNG images of the window icon
  // Only one process per user: a later start hands its arguments and working
  // folder to this one (ganchos.segunda_instancia) and ends.
  bool instancia_unica = false;
  std::vector<std::string> argumentos;  // this start's own, the program path first
  std::string pasta_de_trabalho;
  // Driven by WebKitWebDriver: the web view the driver asks for becomes the
  // main window.
  bool automacao = false;
  // What the automation asked the timers to run at (framework/relogios.hpp);
  // the pages read it as __VITRAL_INTERNALS__.metadata.timerScale.
  double escala_dos_relogios = 1.0;
  // The longest text a command takes as one argument, in bytes of UTF-8:
  // what one page call may carry is bounded from it (limite_dos_argumentos).
  std::size_t maior_texto_de_argumento = std::size_t{1} << 20;
  // Tests only: the first this many requests for a page (an HTML file) are
  // never answered, as a page that never loads.
  unsigned paginas_presas = 0;
};

struct Ganchos {
  // Registers the managed state objects, before any window exists.
  std::function<void(App&)> registrar;
  // Answers whether it took the call (false: no command has that name).
  std::function<bool(Chamada&)> despachar;
  std::function<void(App&)> preparar;
  std::function<void(App&, const EventoDoApp&)> evento_do_app;
  std::function<void(App&, Janela&, const EventoDeJanela&)> evento_de_janela;
  std::function<void(App&, std::vector<std::string> argumentos, std::string pasta)> segunda_instancia;
};

// The pages' origin: "<esquema>://localhost".
std::string origem_de(const Configuracao& c);

// Runs the event loop until the program exits; answers the exit code.
int rodar(Configuracao config, Ganchos ganchos);

// Answers larger than this travel through the page's own scheme instead of the
// message reply, which would stall the main thread while copying them.
inline constexpr std::size_t LIMITE_RESPOSTA_DIRETA = 64 * 1024;

}  // namespace framework::gtk
