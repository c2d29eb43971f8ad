#pragma once
// The events waiting for one window's page. A page hears events only through
// listeners it registers once its scripts run, so an event sent earlier would
// be lost: it waits here, in order, until the page's bridge says the
// listeners are in place. A new document in the window waits again.
#include <deque>
#include <string>
#include <vector>

namespace framework {

class FilaDeEventos {
 public:
  // An event record for the page: the records to hand over now (this one,
  // or nothing while the page is not ready).
  std::vector<std::string> enviar(std::string registro);
  // The page says its listeners are in place: what waited, in order.
  std::vector<std::string> pagina_pronta();
  // The main frame starts loading another document. Until it replaces the
  // current one, a readiness message comes from the outgoing document.
  void carga_iniciada();
  // The new document replaced the old one.
  void carga_confirmada();
  // The load is over. One that never replaced the document leaves the old
  // one in place, as ready as it was: what waited meanwhile, if so.
  std::vector<std::string> carga_terminada();

  bool pronta() const { return pronta_ && !provisoria_; }

 private:
  std::vector<std::string> esvaziar();

  std::deque<std::string> fila_;
  bool pronta_ = false;
  bool provisoria_ = false;
  bool anterior_pronta_ = false;  // the document shown during a provisional load
};

}  // namespace framework
