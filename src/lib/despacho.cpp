#include "lib/despacho.hpp"

#include <vector>

#include "framework/tarefas.hpp"
#include "alcance/comandos.hpp"
#include "escrita/comandos.hpp"
#include "links/comandos.hpp"
#include "janelas/janelas.hpp"
#include "lib/ponte.hpp"

namespace lib {
namespace {

// Names are 6 to 27 bytes long; anything else is not taken without looking.
constexpr std::size_t MENOR_NOME = 6;
constexpr std::size_t MAIOR_NOME = 27;

const std::vector<Comando>& tabela() {
  static const std::vector<Comando> t = [] {
    std::vector<Comando> v;
    for (auto& c : ponte::comandos()) v.push_back(c);
    for (auto& c : janelas::comandos()) v.push_back(c);
    for (auto& c : escrita::comandos()) v.push_back(c);
    for (auto& c : alcance::comandos()) v.push_back(c);
    for (auto& c : links::comandos()) v.push_back(c);
    return v;
  }();
  return t;
}

void executar(const Comando& cmd, const framework::Chamada& chamada) {
  const framework::Json* payload = chamada.args ? &*chamada.args : nullptr;
  Argumentos args(cmd.nome, payload);
  Resultado r;
  try {
    r = cmd.corpo(chamada, args);
  } catch (const ErroDeArgumento& e) {
    chamada.resposta->erro(framework::Json(e.texto));
    return;
  } catch (...) {
    // A body that dies answers like a blocking part that ended without a
    // result; the page is never left waiting and the host stays up.
    chamada.resposta->erro(erro_de_interrupcao(cmd.erro));
    return;
  }
  if (r.ok) chamada.resposta->ok(std::move(r.valor));
  else chamada.resposta->erro(std::move(r.valor));
}

}  // namespace

framework::Json erro_de_interrupcao(TipoDeErro tipo) {
  switch (tipo) {
    case TipoDeErro::Texto:
      return framework::Json(std::string(LEITURA_INTERROMPIDA));
    case TipoDeErro::Leitura: {
      framework::Json e = framework::Json::object();
      e["codigo"] = "io";
      e["mensagem"] = std::string(LEITURA_INTERROMPIDA);
      e["pasta"] = nullptr;
      return e;
    }
    case TipoDeErro::Escrita:
    case TipoDeErro::Marcas:
    case TipoDeErro::Editor: {
      framework::Json e = framework::Json::object();
      e["tipo"] = "io";
      e["msg"] = std::string(LEITURA_INTERROMPIDA);
      return e;
    }
  }
  return framework::Json(std::string(LEITURA_INTERROMPIDA));
}

const Comando* selecionar(std::string_view nome) {
  if (nome.size() < MENOR_NOME || nome.size() > MAIOR_NOME) return nullptr;
  for (const auto& c : tabela())
    if (c.nome.size() == nome.size() && c.nome == nome) return &c;
  return nullptr;
}

bool despachar_comando(framework::Chamada& chamada) {
  const Comando* cmd = selecionar(chamada.nome);
  if (!cmd) return false;
  if (chamada.ilegiveis) {
    // Nothing of the arguments can be decoded, so no key the command declares
    // could be: refused here, in every form, before any task starts.
    chamada.resposta->erro(framework::Json(
        texto_de_erro_de_argumento(cmd->nome, chamada.ilegiveis->chave, chamada.ilegiveis->motivo)));
    return true;
  }
  // The arguments travel with the task by move: a copy of a large payload
  // costs as much again, for nothing.
  switch (cmd->forma) {
    case Forma::S:
      executar(*cmd, chamada);
      break;
    case Forma::A:
      framework::tarefas::assincrona([cmd, c = std::move(chamada)] { executar(*cmd, c); });
      break;
    case Forma::AB:
      framework::tarefas::bloqueante([cmd, c = std::move(chamada)] { executar(*cmd, c); });
      break;
  }
  return true;
}

}  // namespace lib
