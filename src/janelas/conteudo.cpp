/*
 * Remembers, per window label, what each page reports it has open, and the active file a reopened
 * window should be told of. One command stores a page's report after checking its size and types;
 * the other hands the reopening over. Both maps share one lock, and the functions that take an
 * entry also remove it, so each entry is delivered at most once. Reports replace one another whole
 * and are not merged.
 */
#include "janelas/conteudo.hpp"

#include <algorithm>
#include <utility>

#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

namespace janelas {

void guardar_conteudo(ConteudoDasJanelas& c, const std::string& rotulo, Conteudo conteudo) {
  std::lock_guard lk(c.trava);
  // A window with neither roots nor files keeps no entry, so tirar_conteudo then answers nullopt
  // and not an empty Conteudo.
  if (conteudo.raizes.empty() && conteudo.arquivos.empty()) c.por_rotulo.erase(rotulo);
  else c.por_rotulo[rotulo] = std::move(conteudo);
}

std::optional<Conteudo> tirar_conteudo(ConteudoDasJanelas& c, const std::string& rotulo) {
  std::lock_guard lk(c.trava);
  auto it = c.por_rotulo.find(rotulo);
  if (it == c.por_rotulo.end()) return std::nullopt;
  // Moved out before the erase, which destroys the entry `it` points to.
  Conteudo r = std::move(it->second);
  c.por_rotulo.erase(it);
  return r;
}

void guardar_reabertura(ConteudoDasJanelas& c, const std::string& rotulo, std::string ativo) {
  std::lock_guard lk(c.trava);
  // An empty `ativo` is stored too: it records a reopening without an active file, which differs
  // from having no entry.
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

// Enough of a path in the log to tell which one it was.
constexpr std::size_t CORTE_NO_LOG = 200;

// A list as accepted: the paths kept, the number left out for their length, and the start of the
// first of those for the log.
struct Lista {
  std::vector<std::string> caminhos;
  std::size_t longos = 0;
  std::string primeiro_longo;
};

// Counted before anything is copied: a refused report costs no copy of it.
Lista lista_limitada(const despacho::Argumentos& a, std::string_view chave, std::size_t teto) {
  const framework::Json& v = *a.bruto(chave, true);
  if (!v.is_array()) a.recusar(chave, "invalid type: " + despacho::descrever_valor_json(v) + ", expected a sequence");
  // Too many entries or one of the wrong type refuses the whole report, while a path that is too
  // long is only skipped and counted.
  if (v.size() > teto) a.recusar(chave, "more than " + std::to_string(teto) + " entries");
  Lista r;
  for (const auto& e : v) {
    if (!e.is_string()) a.recusar(chave, "invalid type: " + despacho::descrever_valor_json(e) + ", expected a string");
    const auto& caminho = e.get_ref<const std::string&>();
    if (caminho.size() > TETO_DO_CAMINHO) {
      // Keeps four bytes beyond the cut, so that a long path still exceeds the limit given to
      // texto_cortado, and does not copy the rest.
      if (r.longos++ == 0) r.primeiro_longo = caminho.substr(0, CORTE_NO_LOG + 4);
      continue;
    }
    r.caminhos.push_back(caminho);
  }
  return r;
}

despacho::Resultado kl_set_window_contents(const framework::Chamada& c, const despacho::Argumentos& a) {
  Lista raizes = lista_limitada(a, "roots", TETO_DE_RAIZES);
  Lista arquivos = lista_limitada(a, "files", TETO_DE_ARQUIVOS);
  // Both lists share this line; the example comes from the roots if any of them was left out,
  // otherwise from the files.
  if (const std::size_t longos = raizes.longos + arquivos.longos) {
    // One line per report, however many it holds.
    const std::string& exemplo = raizes.longos ? raizes.primeiro_longo : arquivos.primeiro_longo;
    platform::log_linha("[janela] " + c.rotulo + ": " + std::to_string(longos) +
                        " caminho(s) acima de " + std::to_string(TETO_DO_CAMINHO) + " bytes deixado(s) de fora: " +
                        platform::escapar_controles(platform::texto_cortado(exemplo, CORTE_NO_LOG)));
  }
  Conteudo conteudo{std::move(raizes.caminhos), std::move(arquivos.caminhos), a.texto_opcional("active").value_or("")};
  // Only a tab's file is given back: anything else named there is dropped.
  if (std::find(conteudo.arquivos.begin(), conteudo.arquivos.end(), conteudo.ativo) == conteudo.arquivos.end())
    conteudo.ativo.clear();
  // Reached only once both lists have passed, so a refused report leaves the previous one in
  // place.
  guardar_conteudo(c.app->exigir<ConteudoDasJanelas>(), c.rotulo, std::move(conteudo));
  return despacho::sucesso();
}

despacho::Resultado kl_take_reopening(const framework::Chamada& c, const despacho::Argumentos&) {
  const auto ativo = tirar_reabertura(c.app->exigir<ConteudoDasJanelas>(), c.rotulo);
  // Three answers: null when no reopening is waiting, {"active": null} when one is but names no
  // file, and {"active": "/a/b.md"} when it does. The entry is already gone, so asking again gives
  // null unless another was stored.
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
