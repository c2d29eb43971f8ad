#include "despacho/despachante.hpp"

#include <exception>

#include "framework/mensagem.hpp"
#include "framework/tarefas.hpp"

namespace despacho {
namespace {

// Names are 6 to 27 bytes long; anything else is not taken without looking.
constexpr std::size_t MENOR_NOME = 6;
constexpr std::size_t MAIOR_NOME = 27;

// A body that dies never leaves the page waiting, and the host stays up. On
// the blocking pool the body is the command's blocking part, whose death has
// its fixed text; elsewhere the text names the failure.
Erro erro_de_excecao(const Comando& cmd, std::string_view what) {
  if (cmd.forma == Forma::Bloqueante) return erro_de_interrupcao(cmd.erro);
  return falha_interna(cmd.erro, cmd.nome, what);
}

void responder(const framework::Chamada& chamada, Resultado r) {
  if (r.erro) chamada.resposta->erro(json(*r.erro));
  else if (r.escrito) chamada.resposta->ok(std::move(*r.escrito));
  else chamada.resposta->ok(std::move(r.valor));
}

}  // namespace

void executar(const Comando& cmd, const framework::Chamada& chamada) {
  const framework::Json* payload = chamada.args ? &*chamada.args : nullptr;
  Argumentos args(cmd.nome, payload);
  Resultado r;
  try {
    r = cmd.corpo(chamada, args);
  } catch (const ErroDeArgumento& e) {
    r = falha(Erro{e});
  } catch (const std::exception& e) {
    r = falha(erro_de_excecao(cmd, e.what()));
  } catch (...) {
    r = falha(erro_de_excecao(cmd, EXCECAO_DESCONHECIDA));
  }
  responder(chamada, std::move(r));
}

Despachante::Despachante(std::vector<Comando> comandos) : comandos_(std::move(comandos)) {}

const Comando* Despachante::selecionar(std::string_view nome) const {
  if (nome.size() < MENOR_NOME || nome.size() > MAIOR_NOME) return nullptr;
  for (const auto& c : comandos_)
    if (c.nome.size() == nome.size() && c.nome == nome) return &c;
  return nullptr;
}

bool Despachante::despachar(framework::Chamada& chamada) const {
  const Comando* cmd = selecionar(chamada.nome);
  if (!cmd) return false;
  // A call the bridge did not number (it numbers every call as it arrives,
  // before handing it on) is numbered here, on the delivering thread, before
  // any task can overtake it.
  if (chamada.ordem == 0) chamada.ordem = framework::proxima_chegada();
  if (chamada.ilegiveis) {
    // Nothing of the arguments can be decoded, so no key the command declares
    // could be: refused here, in every form, before any task starts.
    responder(chamada, falha(Erro{ErroDeArgumento(framework::texto_de_erro_de_argumento(
                           cmd->nome, chamada.ilegiveis->chave, chamada.ilegiveis->motivo))}));
    return true;
  }
  // The arguments travel with the task by move: a copy of a large payload
  // costs as much again, for nothing.
  switch (cmd->forma) {
    case Forma::Imediato:
      executar(*cmd, chamada);
      break;
    case Forma::Principal:
      // Once the main loop has ended there is nobody left to answer.
      framework::tarefas::no_principal_e_esperar([cmd, &chamada] { executar(*cmd, chamada); });
      break;
    case Forma::Tarefa:
      framework::tarefas::assincrona([cmd, c = std::move(chamada)] { executar(*cmd, c); });
      break;
    case Forma::Bloqueante:
      framework::tarefas::bloqueante([cmd, c = std::move(chamada)] { executar(*cmd, c); });
      break;
  }
  return true;
}

}  // namespace despacho
