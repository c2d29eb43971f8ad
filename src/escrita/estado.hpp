#pragma once
// The writing state: what the writing features share across page commands,
// windows and threads, so that closing a window and quitting know of unsaved
// work without asking the page.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "alcance/raizes.hpp"
#include "escrita/leitura_com_prazo.hpp"
#include "framework/app.hpp"

namespace escrita {

template <class T>
struct ComTrava {
  std::mutex trava;
  T dados;
};

enum class TipoDePedido { fechar = 0, sair = 1 };

// A close or quit request sent to a window and not yet acknowledged.
struct Pedido {
  std::uint64_t numero = 0;
  TipoDePedido tipo = TipoDePedido::fechar;
};

// The last unsaved text a window sent for a file.
struct Rascunho {
  std::string path;
  std::string base_hash;
  std::string texto;
  double ts = 0;  // ms since 1970
  bool descartado = false;
  // Arrival number of the call that sent it; never written to disk. A draft
  // of a file never replaces one that arrived after it.
  std::uint64_t ordem = 0;
};

// The outcome of writing one draft file.
struct GravacaoDeRascunho {
  bool gravado = false;  // false without `erro`: a sensitive file, passed over
  std::optional<std::string> erro;
};

// How pending drafts become draft files when a close or quit is forced. The
// drafts store fills both; while either is empty, forced closes and quits
// keep no drafts.
struct GuardaDeRascunhos {
  // The drafts folder, or none when it cannot be resolved.
  std::function<std::optional<std::string>()> pasta;
  std::function<GravacaoDeRascunho(const std::string& pasta, const std::string& caminho, const Rascunho&)> gravar;
};

// Byte order, so "w10" comes before "w2" and "C:\b" before "c:\a".
using AbasSujas = std::map<std::string, std::set<std::string>>;

struct EstadoEscrita {
  // The real checks and calls; tests put their own in.
  Ganchos ganchos;

  // Label → paths of its unsaved tabs, as the page sent them. A label is
  // present only while its set is not empty.
  ComTrava<AbasSujas> abas_sujas;
  // Normalised path → label of the window that edits it.
  ComTrava<std::map<std::string, std::string>> edicoes;
  // Files and project folders the user allowed editing until the program exits.
  ComTrava<std::set<std::string>> desbloqueados;
  // Paths whose write is in progress; `fim_de_gravacao` goes with its lock
  // and is signalled each time a path leaves.
  ComTrava<std::set<std::string>> gravando;
  std::condition_variable fim_de_gravacao;
  // Path → monotonic times of its recent writes, oldest first.
  ComTrava<std::map<std::string, std::deque<std::chrono::steady_clock::time_point>>> teto;
  // Labels whose close the user confirmed.
  ComTrava<std::set<std::string>> fechamento_liberado;
  ComTrava<std::map<std::string, Pedido>> pedidos;
  // Label → kind of the request the page acknowledged and still asks the
  // user about: should the page die meanwhile, the close or quit goes on.
  ComTrava<std::map<std::string, TipoDePedido>> em_pergunta;
  std::atomic<std::uint64_t> contador_de_pedidos{0};
  // Label → (normalised path → the last draft that window sent).
  ComTrava<std::map<std::string, std::map<std::string, Rascunho>>> rascunhos_da_janela;
  // Draft file → arrival number of the draft it holds (or of the discard that
  // removed it). Its lock is held across the write of a draft file, so writes
  // of drafts take turns and an older one never lands over a newer one.
  ComTrava<std::map<std::string, std::uint64_t>> rascunhos_gravados;
  // Set once the user confirmed quitting with unsaved tabs; never cleared.
  std::atomic<bool> saida_confirmada{false};

  GuardaDeRascunhos rascunhos;

  // How a watchdog waits and how its thread starts; tests replace both.
  std::function<void(std::chrono::milliseconds)> dormir;
  std::function<void(std::function<void()>)> iniciar_thread;

  EstadoEscrita();
};

// One unsaved tab, as kl://quit-requested lists it.
struct AbaSuja {
  std::string label;
  std::string path;
  bool operator==(const AbaSuja&) const = default;
};

// The unsaved tabs of the windows still open, labels and then paths in byte
// order.
std::vector<AbaSuja> abas_sujas_abertas(const AbasSujas& sujas, const std::vector<std::string>& abertas);

// The same, from the state and the open windows. Main thread.
std::vector<AbaSuja> lista_de_abas_sujas(framework::App& app, EstadoEscrita& e);

// [{label, path}, …] in list order.
framework::Json json_das_abas(const std::vector<AbaSuja>& abas);

// kl_set_dirty's work: records or clears one unsaved tab of a window; clearing
// also drops that window's pending draft of the file.
void marcar_suja(EstadoEscrita& e, const std::string& rotulo, const std::string& caminho, bool suja,
                 alcance::RaizesPermitidas& raizes);

bool tem_abas_sujas(EstadoEscrita& e, const std::string& rotulo);
bool fechamento_liberado(EstadoEscrita& e, const std::string& rotulo);

// A destroyed window's records go: its edit claims, unsaved tabs, confirmed
// close, pending and acknowledged requests and pending drafts, one lock at a
// time.
void esquecer_janela(EstadoEscrita& e, const std::string& rotulo);

// The hooks of the application's writing state; the real ones when it has
// none.
const Ganchos& ganchos_de(const framework::App& app);

}  // namespace escrita
