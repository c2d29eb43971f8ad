#include "escrita/comandos.hpp"

#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"

namespace escrita {
namespace {

lib::Resultado kl_set_dirty(const framework::Chamada& c, const lib::Argumentos& a) {
  std::string caminho = a.texto("path");
  bool valor = a.booleano("valor");
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) marcar_suja(*e, c.rotulo, caminho, valor);
  return lib::sucesso();
}

lib::Resultado kl_close_ack(const framework::Chamada& c, const lib::Argumentos&) {
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) retirar_pedido(*e, c.rotulo);
  return lib::sucesso();
}

lib::Resultado kl_close_confirmed(const framework::Chamada& c, const lib::Argumentos&) {
  confirmar_fechamento(*c.app, c.rotulo);
  return lib::sucesso();
}

lib::Resultado kl_quit_confirmed(const framework::Chamada& c, const lib::Argumentos&) {
  descartar_todos(*c.app);
  return lib::sucesso();
}

}  // namespace

const std::vector<lib::Comando>& comandos() {
  static const std::vector<lib::Comando> v = {
      {"kl_set_dirty", lib::Forma::S, lib::TipoDeErro::Escrita, kl_set_dirty},
      {"kl_close_ack", lib::Forma::S, lib::TipoDeErro::Escrita, kl_close_ack},
      {"kl_close_confirmed", lib::Forma::S, lib::TipoDeErro::Escrita, kl_close_confirmed},
      {"kl_quit_confirmed", lib::Forma::AB, lib::TipoDeErro::Escrita, kl_quit_confirmed},
  };
  return v;
}

}  // namespace escrita
