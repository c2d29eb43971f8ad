/*
 * Turns a failure into its two outward forms, the dispatcher's tagged error and a debug text, and
 * builds read and write failures from a text or a system code. Both forms find the case's name by
 * the variant's index and take its field from one shared helper, so a new case with a field has to
 * be added there too. A write failure given as a code passes through the version that takes a
 * text, and so is logged once.
 */
#include "marcas/erro.hpp"

#include <array>
#include <optional>
#include <utility>

#include "escrita/erro.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/log.hpp"

namespace marcas {
namespace {

// Indexed by `ErroMarcas::index()`, so the order must follow the variant's alternatives, here and
// in `NOMES`: `Teto` is index 2 and gives "teto".
constexpr std::array<std::string_view, 9> TIPOS{"fora_da_cerca", "path_diverge", "teto",
                                                "schema_ausente", "disco_cheio",  "io",
                                                "file_id_nao_bate", "codificacao", "caminho_negado"};
constexpr std::array<std::string_view, 9> NOMES{"ForaDaCerca", "PathDiverge", "Teto",
                                                "SchemaAusente", "DiscoCheio", "Io",
                                                "FileIdNaoBate", "Codificacao", "CaminhoNegado"};
// Stops a case from being added without a tag. It compares counts only, so the order has to be
// kept by hand.
static_assert(std::variant_size_v<ErroMarcas> == TIPOS.size());

// The case's one field, if it has one.
std::optional<std::pair<std::string_view, std::string>> campo(const ErroMarcas& e) {
  if (auto* v = std::get_if<Teto>(&e)) return std::pair{std::string_view("motivo"), v->motivo};
  if (auto* v = std::get_if<DiscoCheio>(&e)) return std::pair{std::string_view("msg"), v->msg};
  if (auto* v = std::get_if<Io>(&e)) return std::pair{std::string_view("msg"), v->msg};
  if (auto* v = std::get_if<Codificacao>(&e)) return std::pair{std::string_view("msg"), v->msg};
  return std::nullopt;
}

}  // namespace

std::string_view tipo(const ErroMarcas& e) { return TIPOS[e.index()]; }

despacho::ErroMarcado marcado(const ErroMarcas& e) {
  despacho::ErroMarcado m{std::string(tipo(e)), {}};
  if (auto c = campo(e)) m.campos.push_back({c->first, c->second});
  return m;
}

std::string depuracao(const ErroMarcas& e) {
  std::string r(NOMES[e.index()]);
  if (auto c = campo(e)) r += " { " + std::string(c->first) + ": " + escrita::texto_depurado(c->second) + " }";
  return r;
}

ErroMarcas erro_de_leitura(std::string texto) { return Io{std::move(texto)}; }
ErroMarcas erro_de_leitura(int codigo) { return Io{platform::texto_do_sistema(codigo)}; }

ErroMarcas erro_de_gravacao(std::string texto) {
  platform::log_linha("[marcas] gravação falhou: " + platform::escapar_controles(texto));
  return DiscoCheio{std::move(texto)};
}
ErroMarcas erro_de_gravacao(int codigo) { return erro_de_gravacao(platform::texto_do_sistema(codigo)); }

}  // namespace marcas
