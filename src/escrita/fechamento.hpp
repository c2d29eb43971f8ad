#pragma once
// The close and quit handshake: a window with unsaved tabs is kept open (or
// the program running) while its page asks the user; a page that does not
// acknowledge in time is taken to be frozen, and the host asks natively.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "escrita/estado.hpp"
#include "framework/app.hpp"

namespace escrita {

inline constexpr std::chrono::seconds ESPERA_DA_JANELA{3};

// "Fechar" / "Sair", in log lines whatever the UI language.
std::string_view texto_do_tipo(TipoDePedido t);

// Records a request for a window, replacing any earlier one of that window,
// and answers its number (the first of the process is 1).
std::uint64_t registrar_pedido(EstadoEscrita& e, const std::string& rotulo, TipoDePedido tipo);

// The page acknowledged: the watchdog of that request stays silent, and the
// request is kept as one the page asks about until its question ends.
void reconhecer_pedido(EstadoEscrita& e, const std::string& rotulo);

// The page's question ended without closing or quitting.
void encerrar_pergunta(EstadoEscrita& e, const std::string& rotulo);

// The window's request, pending or asked about, goes.
void retirar_pedido(EstadoEscrita& e, const std::string& rotulo);

// The close or quit the window was asked, whether or not its page
// acknowledged it; none when it has none.
std::optional<TipoDePedido> pedido_da_janela(EstadoEscrita& e, const std::string& rotulo);

// A watchdog's whole life: waits, then, when the request it was started for
// is still the window's pending one, asks the user natively and closes the
// window or quits on confirmation. Blocks its thread for the wait and the
// question.
void vigiar_fechamento(framework::App& app, const std::string& rotulo, std::uint64_t numero);

// Starts `vigiar_fechamento` on a thread of its own.
void iniciar_vigia(framework::App& app, EstadoEscrita& e, const std::string& rotulo, std::uint64_t numero);

// The question a watchdog asks.
framework::Pergunta pergunta_sem_resposta(bool portugues);

// Closes a window whose close the user confirmed, without a new close request.
// Any thread.
void confirmar_fechamento(framework::App& app, const std::string& rotulo);

// Lets every later exit request through and asks to exit. Any thread.
void confirmar_saida(framework::App& app);

// kl_quit_confirmed's work: keeps every window's pending drafts as discarded
// drafts, then confirms the quit.
void descartar_todos(framework::App& app);

// Writes copies of the pending drafts (of one window, or of all) as draft
// files, logging each failure; answers how many were written, or none when
// the drafts store cannot be reached.
std::optional<std::size_t> guardar_pendentes(EstadoEscrita& e, const std::optional<std::string>& so_da_janela,
                                             bool como_descartados);

}  // namespace escrita
