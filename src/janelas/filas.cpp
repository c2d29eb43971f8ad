/*
 * Adds items to the per-window queues and takes them out. The two adding functions work on a bare
 * list and take no lock, so their caller must hold the queue's `trava`. The `tirar` overloads lock
 * it themselves and remove the label's whole entry, so a second take answers empty.
 */
#include "janelas/filas.hpp"

namespace janelas {

namespace {
template <class T>
void enfileirar(std::vector<T>& lista, const std::vector<T>& itens, bool no_fim) {
  // `itens` must not be `lista` itself: insert may not read from the vector it is changing.
  lista.insert(no_fim ? lista.end() : lista.begin(), itens.begin(), itens.end());
}
}  // namespace

void enfileirar_caminhos(std::vector<std::string>& lista, const std::vector<std::string>& caminhos, bool no_fim) {
  enfileirar(lista, caminhos, no_fim);
}

void enfileirar_recusas(std::vector<Recusa>& lista, const std::vector<Recusa>& recusas, bool no_fim) {
  enfileirar(lista, recusas, no_fim);
}

namespace {
template <class Fila>
auto tirar_de(Fila& f, const std::string& rotulo) -> std::optional<typename decltype(Fila::por_rotulo)::mapped_type> {
  std::lock_guard lk(f.trava);
  auto it = f.por_rotulo.find(rotulo);
  if (it == f.por_rotulo.end()) return std::nullopt;
  // Moved out before the erase, which destroys what `it` points to.
  auto r = std::move(it->second);
  f.por_rotulo.erase(it);
  return r;
}
}  // namespace

std::vector<std::string> tirar(PendingFiles& f, const std::string& rotulo) {
  return tirar_de(f, rotulo).value_or(std::vector<std::string>{});
}

std::vector<Recusa> tirar(PendingRefusals& f, const std::string& rotulo) {
  return tirar_de(f, rotulo).value_or(std::vector<Recusa>{});
}

std::optional<std::string> tirar(PendingAction& f, const std::string& rotulo) { return tirar_de(f, rotulo); }

}  // namespace janelas
