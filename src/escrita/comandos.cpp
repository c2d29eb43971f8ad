#include "escrita/comandos.hpp"

#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"

namespace escrita {
namespace {

despacho::Resultado kl_set_dirty(const framework::Chamada& c, const despacho::Argumentos& a) {
  std::string caminho = a.texto("path");
  bool valor = a.booleano("valor");
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) marcar_suja(*e, c.rotulo, caminho, valor, alcance::raizes_de(*c.app));
  return despacho::sucesso();
}

despacho::Resultado kl_close_ack(const framework::Chamada& c, const despacho::Argumentos&) {
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) retirar_pedido(*e, c.rotulo);
  return despacho::sucesso();
}

despacho::Resultado kl_close_confirmed(const framework::Chamada& c, const despacho::Argumentos&) {
  confirmar_fechamento(*c.app, c.rotulo);
  return despacho::sucesso();
}

despacho::Resultado kl_quit_confirmed(const framework::Chamada& c, const despacho::Argumentos&) {
  descartar_todos(*c.app);
  return despacho::sucesso();
}

}  // namespace

const std::vector<despacho::Comando>& comandos() {
  static const std::vector<despacho::Comando> v = {
      {"kl_set_dirty", despacho::Forma::Imediato, despacho::TipoDeErro::Escrita, kl_set_dirty},
      {"kl_close_ack", despacho::Forma::Imediato, despacho::TipoDeErro::Escrita, kl_close_ack},
      {"kl_close_confirmed", despacho::Forma::Imediato, despacho::TipoDeErro::Escrita, kl_close_confirmed},
      {"kl_quit_confirmed", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_quit_confirmed},
  };
  return v;
}

}  // namespace escrita
