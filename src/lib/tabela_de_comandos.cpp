#include "lib/tabela_de_comandos.hpp"

#include "lib/preparar.hpp"

namespace lib {

const despacho::Despachante& despachante() {
  // Tasks keep pointers to their command: the table lives as long as the
  // process.
  static const despacho::Despachante d(comandos());
  return d;
}

bool despachar_comando(framework::Chamada& chamada) { return despachante().despachar(chamada); }

}  // namespace lib
