#include "despacho/erros.hpp"

#include <cmath>
#include <type_traits>
#include <variant>

#include "platform/utf8.hpp"

namespace despacho {
namespace {

framework::Json json_de(const ErroDeLeitura& e) {
  framework::Json j = framework::Json::object();
  j["codigo"] = e.codigo;
  j["mensagem"] = e.mensagem;
  j["pasta"] = nullptr;
  return j;
}

framework::Json json_de(const ErroMarcado& e) {
  framework::Json o = framework::Json::object();
  o["tipo"] = e.tipo;
  for (const auto& [nome, valor] : e.campos) {
    const std::string chave(nome);
    if (auto* s = std::get_if<std::string>(&valor)) o[chave] = *s;
    // JSON has no NaN or infinity: the page gets null for them.
    else if (auto* d = std::get_if<double>(&valor)) o[chave] = std::isfinite(*d) ? framework::Json(*d) : framework::Json(nullptr);
    else o[chave] = std::get<std::uint64_t>(valor);
  }
  return o;
}

// `texto` in the command's own error form: the plain text, the reading
// error's message, or the message-carrying case of a tagged error.
Erro na_forma(TipoDeErro tipo, std::string texto) {
  switch (tipo) {
    case TipoDeErro::Texto:
      break;
    case TipoDeErro::Leitura:
      return ErroDeLeitura{"io", std::move(texto)};
    case TipoDeErro::Escrita:
    case TipoDeErro::Marcas:
      return ErroMarcado{"io", {{"msg", std::move(texto)}}};
    case TipoDeErro::Editor:
      return ErroMarcado{"outro", {{"msg", std::move(texto)}}};
  }
  return Texto{std::move(texto)};
}

}  // namespace

Erro erro_de_interrupcao(TipoDeErro tipo) { return na_forma(tipo, std::string(LEITURA_INTERROMPIDA)); }

Erro falha_interna(TipoDeErro tipo, std::string_view comando, std::string_view what) {
  // `what` may quote anything the failing code saw (a path, page text): only
  // its start goes out, the JSON encoding escapes the rest.
  return na_forma(tipo, FALHA_INTERNA.com({comando, platform::prefixo_limitado(what)}));
}

framework::Json json(const Erro& e) {
  return std::visit(
      [](const auto& v) -> framework::Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Texto>) return framework::Json(v.texto);
        else if constexpr (std::is_same_v<T, ErroDeArgumento>) return framework::Json(v.texto);
        else return json_de(v);
      },
      e);
}

}  // namespace despacho
