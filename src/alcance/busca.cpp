#include "alcance/busca.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "platform/caminho.hpp"
#include "platform/caminhos.hpp"
#include "alcance/cerca.hpp"
#include "alcance/mountinfo.hpp"
#include "platform/texto_do_caminho.hpp"
#include "alcance/unicode.hpp"
#include "platform/abrir_sem_seguir.hpp"

namespace alcance {

namespace {

// A folder still to walk. It is opened again from its root's descriptor when
// its turn comes, following no link on the way: holding a descriptor for
// every queued folder could exhaust the process's share of them.
struct Pasta {
  std::size_t raiz;      // which of the opened roots
  std::string relativo;  // the names below it, bytes; "" for the root itself
  std::string texto;     // as answered: the root as sent, then names as text
};

std::string chave_da_extensao(std::string_view nome) {
  const auto ponto = nome.rfind('.');
  return minusculas(ponto == std::string_view::npos ? nome : nome.substr(ponto + 1));
}

// Mount points of network file systems: a walk that meets one asks the
// network rule before it steps in, so a share mounted inside an allowed
// folder is not contacted unless it holds a root itself.
std::vector<std::string> pontos_de_rede(const RaizesPermitidas& raizes) {
  std::vector<std::string> r;
  for (const Montagem& m : montagens_atuais(raizes))
    if (tipo_de_rede(m.tipo)) r.push_back(m.ponto);
  return r;
}

}  // namespace

framework::Json json(const ResultadoBusca& r) {
  framework::Json j = framework::Json::object();
  framework::Json itens = framework::Json::array();
  for (const EntradaDePasta& e : r.itens) itens.push_back(json(e));
  j["itens"] = std::move(itens);
  j["total"] = r.total;
  j["truncado"] = r.truncado;
  return j;
}

std::variant<ResultadoBusca, std::string> buscar_nomes(const std::vector<std::string>& raizes, std::string_view termo,
                                                       const std::vector<std::string>& bloqueadas, std::uint64_t teto,
                                                       const Relogio& relogio, RaizesPermitidas& permitidas) {
  const std::string agulha = minusculas(composto(termo));
  if (sem_espacos_nas_pontas(agulha).empty()) return ResultadoBusca{};

  std::unordered_set<std::string> bloqueio;
  for (const std::string& b : bloqueadas) bloqueio.insert(minusculas(b));

  std::vector<Aberto> abertas;
  std::deque<Pasta> fila;
  for (const std::string& raiz : raizes) {
    NaCerca n = abrir_na_cerca(raiz, permitidas);
    if (auto* recusa = std::get_if<Recusado>(&n)) return std::move(recusa->texto);
    // A root that is a file or is gone is a folder that cannot be opened:
    // nothing to walk.
    auto* aberta = std::get_if<Aberto>(&n);
    if (!aberta || !aberta->arquivo.pasta()) continue;
    fila.push_back({abertas.size(), {}, platform::texto_do_caminho(raiz)});
    abertas.push_back(std::move(*aberta));
  }
  const std::vector<std::string> rede = pontos_de_rede(permitidas);

  const auto inicio = relogio();
  ResultadoBusca r;
  std::uint64_t vistas = 0;
  while (!fila.empty() && !r.truncado) {
    const Pasta pasta = std::move(fila.front());
    fila.pop_front();
    const Aberto& raiz = abertas[pasta.raiz];
    auto aberta = platform::abrir_pasta_abaixo(raiz.arquivo.descritor(), pasta.relativo);
    // Gone, or a link now where a folder was met: skipped.
    if (!aberta.ok()) continue;
    enumerar(std::move(aberta).valor(), [&](std::string_view nome, bool eh_pasta) {
      if (++vistas > ENTRADAS_DA_BUSCA ||
          std::chrono::duration_cast<std::chrono::milliseconds>(relogio() - inicio) >= TEMPO_DA_BUSCA) {
        r.truncado = true;
        return false;
      }
      const std::string texto = platform::texto_do_caminho(nome);
      if (eh_pasta) {
        std::string relativo = platform::juntar_caminho(pasta.relativo, nome);
        const std::string real = platform::juntar_caminho(raiz.canonico, relativo);
        const bool sob_rede =
            std::any_of(rede.begin(), rede.end(), [&](const std::string& p) { return platform::dentro_de(real, p); });
        if (!sob_rede || rede_permitida(real, permitidas))
          fila.push_back({pasta.raiz, std::move(relativo), caminho_da_entrada(pasta.texto, texto)});
        return true;
      }
      if (bloqueio.count(chave_da_extensao(texto))) return true;
      if (minusculas(composto(texto)).find(agulha) == std::string::npos) return true;
      ++r.total;
      if (r.itens.size() < teto) r.itens.push_back({texto, caminho_da_entrada(pasta.texto, texto), false});
      return true;
    });
  }
  return r;
}

Relogio relogio_da_busca(const framework::App* app) {
  if (const RelogioDaBusca* r = app ? app->estado<RelogioDaBusca>() : nullptr; r && r->agora) return r->agora;
  return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace alcance
