/*
 * Turns the arguments of a print call into the framework's print request. The two readers check
 * the JSON and stop at the first value of the wrong type, while numbers out of range are clamped
 * instead of refused. pedido then combines both results: it picks the paper, reserves room for
 * header and footer, and adds a margin box only where there is text to put in it. The readers must
 * run first, since pedido checks nothing again.
 */
#include "impressao/pagina.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace impressao {

namespace {

using framework::Json;

// The order is a contract: each key's index is its place in `campos`, in the list form of the
// argument and in the members of Cabecalho, which the return in ler_cabecalho fills by position.
constexpr std::array<std::string_view, 4> CAMPOS_DO_CABECALHO{"nome", "caminho", "carimbo", "pagina"};

[[noreturn]] void tipo_errado(const despacho::Argumentos& a, std::string_view chave, const Json& v,
                              std::string_view esperado) {
  a.recusar(chave, "invalid type: " + despacho::descrever_valor_json(v) + ", expected " + std::string(esperado));
}

std::string texto(const despacho::Argumentos& a, const Json& v) {
  if (!v.is_string()) tipo_errado(a, "cabecalho", v, "a string");
  return v.get<std::string>();
}

// A text that must be one of `nomes`; its place among them.
template <std::size_t N>
std::size_t variante(const despacho::Argumentos& a, const Json& v, const std::array<std::string_view, N>& nomes) {
  if (!v.is_string()) tipo_errado(a, "pagina", v, "a string");
  const std::string& t = v.get_ref<const std::string&>();
  for (std::size_t i = 0; i < N; ++i)
    if (nomes[i] == t) return i;
  std::string motivo = "unknown variant " + despacho::descrever_valor_json(v) + ", expected one of ";
  for (std::size_t i = 0; i < N; ++i) motivo += (i ? ", `" : "`") + std::string(nomes[i]) + "`";
  a.recusar("pagina", motivo);
}

}  // namespace

Cabecalho ler_cabecalho(const despacho::Argumentos& a) {
  const Json& v = *a.bruto("cabecalho", true);
  std::array<std::string, 4> campos;
  if (v.is_object()) {
    for (std::size_t i = 0; i < CAMPOS_DO_CABECALHO.size(); ++i) {
      // An absent key leaves its text empty, but a key present with null is refused, because texto
      // accepts nothing but a string.
      auto it = v.find(CAMPOS_DO_CABECALHO[i]);
      if (it != v.end()) campos[i] = texto(a, *it);
    }
  } else if (v.is_array()) {
    if (v.size() > campos.size())
      a.recusar("cabecalho", "invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
    // A shorter list is fine: ["a", "b"] fills nome and caminho and leaves carimbo and pagina
    // empty.
    for (std::size_t i = 0; i < v.size(); ++i) campos[i] = texto(a, v[i]);
  } else {
    tipo_errado(a, "cabecalho", v, "struct Cabecalho");
  }
  return {std::move(campos[0]), std::move(campos[1]), std::move(campos[2]), std::move(campos[3])};
}

Pagina ler_pagina(const despacho::Argumentos& a) {
  Pagina p;
  const Json* v = a.bruto("pagina", false);
  // Null for the whole argument means the defaults; null for a field inside it is refused, being
  // neither a number nor a string.
  if (!v || v->is_null()) return p;
  if (!v->is_object()) tipo_errado(a, "pagina", *v, "struct Pagina");
  if (auto it = v->find("margem"); it != v->end()) {
    if (!it->is_number()) tipo_errado(a, "pagina", *it, "f64");
    // Clamped, not refused: -5 becomes 0 and 80 becomes 50.
    p.margem_mm = std::clamp(it->get<double>(), 0.0, MARGEM_MAXIMA_MM);
  }
  for (auto [chave, campo] : {std::pair{"cabeca", &Pagina::cabeca_mm}, std::pair{"pe", &Pagina::pe_mm}}) {
    auto it = v->find(chave);
    // Left without a value, not set to 0, so that pedido can tell "not given" from an explicit 0.
    if (it == v->end()) continue;
    if (!it->is_number()) tipo_errado(a, "pagina", *it, "f64");
    p.*campo = std::clamp(it->get<double>(), 0.0, MARGEM_MAXIMA_MM);
  }
  // variante's index is cast straight to the enum, so the list must keep the enum's order: "A4" is
  // at 1, as Papel::A4 is. The same holds for Orientacao below.
  if (auto it = v->find("papel"); it != v->end())
    p.papel = static_cast<Papel>(variante(a, *it, std::array<std::string_view, 3>{"auto", "A4", "letter"}));
  if (auto it = v->find("orientacao"); it != v->end())
    p.orientacao =
        static_cast<Orientacao>(variante(a, *it, std::array<std::string_view, 3>{"auto", "portrait", "landscape"}));
  return p;
}

framework::Impressao pedido(const Pagina& p, const Cabecalho& c, const std::string& documento,
                            std::optional<std::string> pasta, std::optional<std::string> pdf) {
  framework::Impressao i;
  switch (p.papel) {
    case Papel::Auto:
      break;  // the system's default paper
    case Papel::A4:
      i.papel = "iso_a4";
      break;
    case Papel::Carta:
      i.papel = "na_letter";
      break;
  }
  // Automatic orientation is the paper's own, upright.
  i.paisagem = p.orientacao == Orientacao::Paisagem;
  i.margem_mm = p.margem_mm;

  using Canto = framework::CaixaDeMargem::Canto;
  std::vector<std::string> topo;
  for (const std::string* t : {&c.nome, &c.caminho})
    if (!t->empty()) topo.push_back(*t);
  // Worked out before `topo` is moved into its box below. A name alone gives 15 mm, a name and a
  // path 20 mm, neither 0.
  const double cabeca = topo.empty() ? 0 : topo.size() == 1 ? CABECA_DE_UMA_LINHA_MM : CABECA_DE_DUAS_LINHAS_MM;
  // A height sent by the page wins even when it is 0; the one derived from the texts only fills
  // the gap.
  i.cabeca_mm = p.cabeca_mm.value_or(cabeca);
  i.pe_mm = p.pe_mm.value_or(c.carimbo.empty() && c.pagina.empty() ? 0 : PE_MM);
  // The name, then the path, which gives way in its folders first.
  if (!topo.empty())
    i.caixas.push_back({.canto = Canto::TopoEsquerda,
                        .linhas = std::move(topo),
                        .fonte = "system-ui,sans-serif 9",
                        .cor = 0x333333,
                        .afastamento_mm = 3,
                        .caminhos = true});
  if (!c.carimbo.empty()) i.caixas.push_back({Canto::BaseEsquerda, {c.carimbo}, "system-ui,sans-serif 8", 0x555555, 3});
  if (!c.pagina.empty())
    i.caixas.push_back({Canto::BaseDireita, {c.pagina}, "system-ui,sans-serif 8", 0x555555, 3, true});

  i.nome = nome_proposto(documento);
  i.pasta = std::move(pasta);
  i.arquivo_pdf = std::move(pdf);
  return i;
}

std::string nome_proposto(std::string_view documento) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the
  // name.
  std::string_view nome = documento.substr(documento.find_last_of('/') + 1);
  const std::size_t ponto = nome.find_last_of('.');
  // Only the last extension goes: "a.tar.gz" gives "a.tar". A dot in first place is part of the
  // name.
  if (ponto != std::string_view::npos && ponto > 0) nome = nome.substr(0, ponto);
  return std::string(nome);
}

}  // namespace impressao
