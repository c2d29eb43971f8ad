/*
 * Holds event records in order and releases them all at once when the page is ready, with three
 * flags tracking readiness across a load that may either replace the document or fail.
 */
#include "framework/fila_de_eventos.hpp"

namespace framework {

std::vector<std::string> FilaDeEventos::esvaziar() {
  std::vector<std::string> r(std::make_move_iterator(fila_.begin()), std::make_move_iterator(fila_.end()));
  fila_.clear();
  return r;
}

std::vector<std::string> FilaDeEventos::enviar(std::string registro) {
  fila_.push_back(std::move(registro));
  // Nothing may overtake what already waits.
  if (!pronta()) return {};
  return esvaziar();
}

std::vector<std::string> FilaDeEventos::pagina_pronta() {
  if (provisoria_) {
    // The outgoing document: it stays only if the load fails.
    anterior_pronta_ = true;
    return {};
  }
  pronta_ = true;
  return esvaziar();
}

void FilaDeEventos::carga_iniciada() {
  // A second start during a provisional load must not overwrite the saved state with false.
  if (!provisoria_) anterior_pronta_ = pronta_;
  provisoria_ = true;
  pronta_ = false;
}

void FilaDeEventos::carga_confirmada() {
  provisoria_ = false;
  pronta_ = false;
  anterior_pronta_ = false;
}

std::vector<std::string> FilaDeEventos::carga_terminada() {
  // After a confirmed load, only the new page's own readiness message releases the queue.
  if (!provisoria_) return {};
  provisoria_ = false;
  pronta_ = anterior_pronta_;
  anterior_pronta_ = false;
  if (!pronta_) return {};
  return esvaziar();
}

}  // namespace framework
