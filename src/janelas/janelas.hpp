#pragma once
// Document windows: their labels, their creation, the choice of the window
// that receives files and menu actions, and the open-with hand-off.
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "janelas/recusa.hpp"
#include "despacho/comando.hpp"

namespace janelas {

// The window that receives files and menu actions: the focused one other than
// "prefs", else "main", else another document window; none when only "prefs"
// (or nothing) is open. Main thread.
std::optional<std::string> janela_para_reusar(framework::App& app);

// The label a new document window takes: "w" and the smallest number from 2
// that no open window holds.
std::string proximo_rotulo(const std::vector<std::string>& abertos);

// Creates a document window whose queues already hold the given items.
// Any thread. Answers the new label or the error text.
struct Criada {
  std::optional<std::string> rotulo;
  std::string erro;
};
Criada criar_janela(framework::App& app, const std::vector<std::string>& caminhos, const std::vector<Recusa>& recusas,
                    const std::optional<std::string>& acao);

// WebKitGTK binds no browser shortcuts of its own (no reload, no history
// keys), so nothing needs turning off; kept so every window goes through the
// same steps.
void desligar_atalhos_do_webview(framework::Janela& janela);

// Hands one batch of launch paths to the right window's queues. Any thread.
void abrir_com(framework::App& app, const std::vector<std::string>& caminhos, const std::vector<Recusa>& recusas,
               bool no_fim);

// A later start of the program handed over its arguments and working folder.
void ao_segunda_instancia(framework::App& app, std::vector<std::string> argumentos, std::string pasta);
void segunda_instancia(framework::App& app, std::vector<std::string> caminhos, std::vector<Recusa> recusas);

const std::vector<despacho::Comando>& comandos();

}  // namespace janelas
