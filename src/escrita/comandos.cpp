#include "escrita/comandos.hpp"

#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"

namespace app_lib::escrita {
namespace {

Resultado kl_set_dirty(const fw::Chamada& c, const Argumentos& a) {
  std::string caminho = a.texto("path");
  bool valor = a.booleano("valor");
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) marcar_suja(*e, c.rotulo, caminho, valor);
  return sucesso();
}

Resultado kl_close_ack(const fw::Chamada& c, const Argumentos&) {
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) retirar_pedido(*e, c.rotulo);
  return sucesso();
}

Resultado kl_close_confirmed(const fw::Chamada& c, const Argumentos&) {
  confirmar_fechamento(*c.app, c.rotulo);
  return sucesso();
}

Resultado kl_quit_confirmed(const fw::Chamada& c, const Argumentos&) {
  descartar_todos(*c.app);
  return sucesso();
}

}  // namespace

const std::vector<Comando>& comandos() {
  static const std::vector<Comando> v = {
      {"kl_set_dirty", Forma::S, TipoDeErro::Escrita, kl_set_dirty},
      {"kl_close_ack", Forma::S, TipoDeErro::Escrita, kl_close_ack},
      {"kl_close_confirmed", Forma::S, TipoDeErro::Escrita, kl_close_confirmed},
      {"kl_quit_confirmed", Forma::AB, TipoDeErro::Escrita, kl_quit_confirmed},
  };
  return v;
}

}  // namespace app_lib::escrita
