#include "atualizacao/registro.hpp"

#include <array>
#include <variant>

#include "framework/json.hpp"
#include "platform/dados.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/json_estrito.hpp"

namespace atualizacao {
namespace {

using framework::Json;

// Three version texts and a number. Versions are bounded before they are
// stored, and earlier builds could store no more than a feed of 1 MiB held:
// a larger file is no record of this program's.
constexpr std::uint64_t TETO_DO_ARQUIVO = 4u << 20;

constexpr std::array<std::string_view, 4> CHAVES{"ultima_verificacao", "ultima_anunciada", "instalada_pelo_updater",
                                                 "ultima_versao_executada"};
constexpr std::array<std::optional<std::string> Registro::*, 3> TEXTOS{
    &Registro::ultima_anunciada, &Registro::instalada_pelo_updater, &Registro::ultima_versao_executada};

bool ler_campo(Registro& r, std::size_t i, const Json& v) {
  if (i == 0) {
    if (v.is_null()) return true;
    // The parser gives a plain non-negative integer as unsigned; "-5", "1.5",
    // "1e9" and anything above the 64-bit range come back as other kinds.
    if (!v.is_number_unsigned()) return false;
    r.ultima_verificacao = v.get<std::uint64_t>();
    return true;
  }
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  r.*TEXTOS[i - 1] = v.get<std::string>();
  return true;
}

}  // namespace

std::optional<Registro> ler_registro(std::string_view texto) {
  const std::optional<Json> doc = platform::ler_json_estrito(texto);
  // A discarded object is one that repeated a key.
  if (!doc || !doc->is_object()) return std::nullopt;
  Registro r;
  std::array<bool, 4> visto{};
  for (const auto& [chave, valor] : doc->items()) {
    for (std::size_t i = 0; i < CHAVES.size(); ++i) {
      if (chave != CHAVES[i]) continue;
      if (visto[i] || !ler_campo(r, i, valor)) return std::nullopt;
      visto[i] = true;
    }
  }
  return r;
}

std::string texto_do_registro(const Registro& r) {
  auto texto = [](const std::optional<std::string>& t) {
    return t ? Json(*t).dump(-1, ' ', false, Json::error_handler_t::replace) : std::string("null");
  };
  std::string s = "{\n";
  s += "  \"ultima_verificacao\": ";
  s += r.ultima_verificacao ? std::to_string(*r.ultima_verificacao) : "null";
  s += ",\n  \"ultima_anunciada\": " + texto(r.ultima_anunciada);
  s += ",\n  \"instalada_pelo_updater\": " + texto(r.instalada_pelo_updater);
  s += ",\n  \"ultima_versao_executada\": " + texto(r.ultima_versao_executada);
  s += "\n}";
  return s;
}

Registro carregar_registro(const std::optional<std::string>& caminho) {
  if (!caminho) return {};
  const auto texto = platform::ler_dados_ate(*caminho, TETO_DO_ARQUIVO);
  if (const auto* sem = std::get_if<platform::SemDados>(&texto)) {
    // The next write would otherwise fail on it for the whole run, or
    // replace what the user may want back.
    if (platform::deve_guardar_de_lado(*sem)) platform::guardar_de_lado(*caminho, "updater");
    return {};
  }
  return ler_registro(std::get<std::string>(texto)).value_or(Registro{});
}

void gravar_registro(const std::optional<std::string>& caminho, const Registro& r) {
  if (!caminho) return;
  (void)platform::gravar_atomico(*caminho, texto_do_registro(r));
}

}  // namespace atualizacao
