#include "janelas/conteudo.hpp"

#include <algorithm>
#include <utility>

namespace janelas {

void guardar_conteudo(ConteudoDasJanelas& c, const std::string& rotulo, Conteudo conteudo) {
  std::lock_guard lk(c.trava);
  if (conteudo.raizes.empty() && conteudo.arquivos.empty()) c.por_rotulo.erase(rotulo);
  else c.por_rotulo[rotulo] = std::move(conteudo);
}

std::optional<Conteudo> tirar_conteudo(ConteudoDasJanelas& c, const std::string& rotulo) {
  std::lock_guard lk(c.trava);
  auto it = c.por_rotulo.find(rotulo);
  if (it == c.por_rotulo.end()) return std::nullopt;
  Conteudo r = std::move(it->second);
  c.por_rotulo.erase(it);
  return r;
}

void guardar_reabertura(ConteudoDasJanelas& c, const std::string& rotulo, std::string ativo) {
  std::lock_guard lk(c.trava);
  c.reaberturas[rotulo] = std::move(ativo);
}

std::optional<std::string> tirar_reabertura(ConteudoDasJanelas& c, const std::string& rotulo) {
  std::lock_guard lk(c.trava);
  auto it = c.reaberturas.find(rotulo);
  if (it == c.reaberturas.end()) return std::nullopt;
  std::string r = std::move(it->second);
  c.reaberturas.erase(it);
  return r;
}

namespace {

std::vector<std::string> lista_limitada(const despacho::Argumentos& a, std::string_view chave) {
  std::vector<std::string> lista = a.lista_de_textos(chave);
  if (lista.size() > TETO_DO_CONTEUDO)
    a.recusar(chave, "more than " + std::to_string(TETO_DO_CONTEUDO) + " entries");
  return lista;
}

despacho::Resultado kl_set_window_contents(const framework::Chamada& c, const despacho::Argumentos& a) {
  Conteudo conteudo{lista_limitada(a, "roots"), lista_limitada(a, "files"), a.texto_opcional("active").value_or("")};
  // Only a tab's file is given back: anything else named there is dropped.
  if (std::find(conteudo.arquivos.begin(), conteudo.arquivos.end(), conteudo.ativo) == conteudo.arquivos.end())
    conteudo.ativo.clear();
  guardar_conteudo(c.app->exigir<ConteudoDasJanelas>(), c.rotulo, std::move(conteudo));
  return despacho::sucesso();
}

despacho::Resultado kl_take_reopening(const framework::Chamada& c, const despacho::Argumentos&) {
  const auto ativo = tirar_reabertura(c.app->exigir<ConteudoDasJanelas>(), c.rotulo);
  if (!ativo) return despacho::sucesso(framework::Json(nullptr));
  framework::Json r = framework::Json::object();
  r["active"] = ativo->empty() ? framework::Json(nullptr) : framework::Json(*ativo);
  return despacho::sucesso(std::move(r));
}

}  // namespace

despacho::Comando comando_do_conteudo() {
  return {"kl_set_window_contents", despacho::Forma::Imediato, despacho::TipoDeErro::Texto, kl_set_window_contents};
}

despacho::Comando comando_da_reabertura() {
  return {"kl_take_reopening", despacho::Forma::Imediato, despacho::TipoDeErro::Texto, kl_take_reopening};
}

}  // namespace janelas
