#include "geometria/arquivo.hpp"

#include <cmath>

#include "platform/gravar_atomico.hpp"
#include "platform/json_estrito.hpp"
#include "configuracao/dados.hpp"

namespace geometria {
namespace {

using framework::Json;

// An entry is some two hundred bytes, one per window label ever saved: this
// holds tens of thousands of them.
constexpr std::uint64_t TETO_DO_ARQUIVO = 16u << 20;

std::optional<double> numero(const Json& o, const char* chave) {
  auto it = o.find(chave);
  if (it == o.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  // A number too large for a double reads as infinity; no arithmetic on
  // screens survives that.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Geometria> ler_entrada(const Json& o) {
  if (!o.is_object()) return std::nullopt;  // also an entry that repeated a key
  Geometria g;
  auto x = numero(o, "x"), y = numero(o, "y"), l = numero(o, "largura"), a = numero(o, "altura");
  if (!x || !y || !l || !a) return std::nullopt;
  g.x = *x;
  g.y = *y;
  g.largura = *l;
  g.altura = *a;
  auto m = o.find("maximizada");
  if (m == o.end() || !m->is_boolean()) return std::nullopt;
  g.maximizada = m->get<bool>();
  if (auto t = o.find("tela_cheia"); t != o.end()) {
    if (!t->is_boolean()) return std::nullopt;
    g.tela_cheia = t->get<bool>();
  }
  if (o.contains("fator")) {
    auto f = numero(o, "fator");
    // Every restore divides by the saved scale.
    if (!f || *f <= 0) return std::nullopt;
    g.fator = *f;
  }
  return g;
}

}  // namespace

std::optional<Mapa> ler_mapa(std::string_view texto) {
  const std::optional<Json> doc = platform::ler_json_estrito(texto);
  if (!doc || !doc->is_object()) return std::nullopt;
  Mapa mapa;
  for (const auto& [rotulo, valor] : doc->items()) {
    auto g = ler_entrada(valor);
    if (!g) return std::nullopt;
    mapa[rotulo] = *g;
  }
  return mapa;
}

std::string texto_do_mapa(const Mapa& mapa) {
  Json doc = Json::object();
  for (const auto& [rotulo, g] : mapa) {
    Json o = Json::object();
    o["x"] = g.x;
    o["y"] = g.y;
    o["largura"] = g.largura;
    o["altura"] = g.altura;
    o["maximizada"] = g.maximizada;
    o["tela_cheia"] = g.tela_cheia;
    o["fator"] = g.fator;
    doc[rotulo] = std::move(o);
  }
  return doc.dump(2, ' ', false, Json::error_handler_t::replace);
}

Mapa carregar_estado() {
  return configuracao::ler_dados(ARQUIVO_DE_ESTADO, "geometria", TETO_DO_ARQUIVO, ler_mapa).value_or(Mapa{});
}

platform::Feito gravar_estado(const Mapa& mapa) {
  auto caminho = configuracao::caminho_de_dados(ARQUIVO_DE_ESTADO);
  if (!caminho) return platform::falha(std::string("pasta de dados indisponível"));
  if (auto erro = platform::gravar_atomico(*caminho, texto_do_mapa(mapa))) return platform::falha(erro->texto);
  return {};
}

}  // namespace geometria
