#include "framework/mensagem.hpp"

#include <atomic>
#include <optional>
#include <string>

namespace framework {

namespace {

constexpr std::string_view CHAVE_DO_TODO = "args";

std::string motivo_de_profundidade() {
  return "nested more than " + std::to_string(PROFUNDIDADE_MAXIMA) + " levels deep";
}

}  // namespace

std::uint64_t proxima_chegada() {
  static std::atomic<std::uint64_t> chegadas{0};
  return chegadas.fetch_add(1) + 1;
}

ArgumentosIlegiveis argumentos_longos_demais(std::size_t limite) {
  return {std::string(CHAVE_DO_TODO), "longer than " + std::to_string(limite) + " bytes"};
}

std::variant<Json, ArgumentosIlegiveis> ler_argumentos(std::string_view texto) {
  // The parser reports the depth of a container as the number of containers
  // around it; the argument object itself is at 0.
  std::optional<std::string> chave_atual;  // top-level key whose value is being read
  std::optional<std::string> chave_funda;  // where the first too-deep container began
  bool funda = false;
  auto observar = [&](int profundidade, Json::parse_event_t evento, Json& valor) -> bool {
    switch (evento) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (profundidade + 1 > PROFUNDIDADE_MAXIMA) {
          if (!funda) {
            funda = true;
            chave_funda = chave_atual;
          }
          // Dropped: neither this container nor anything inside it is built.
          return false;
        }
        return true;
      case Json::parse_event_t::key:
        if (profundidade == 1 && valor.is_string()) chave_atual = valor.get<std::string>();
        return true;
      case Json::parse_event_t::value:
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        // A top-level value is complete: whatever fails next is not its fault.
        if (profundidade == 1) chave_atual.reset();
        return true;
    }
    return true;
  };

  Json valor;
  try {
    valor = Json::parse(texto.begin(), texto.end(), observar, true, false);
  } catch (const Json::parse_error& e) {
    // The parser's own text quotes the input; the position says enough.
    return ArgumentosIlegiveis{std::string(chave_atual.value_or(std::string(CHAVE_DO_TODO))),
                               "malformed JSON at byte " + std::to_string(e.byte)};
  }
  if (funda) return ArgumentosIlegiveis{chave_funda.value_or(std::string(CHAVE_DO_TODO)), motivo_de_profundidade()};
  return valor;
}

std::string texto_de_erro_de_argumento(std::string_view comando, std::string_view chave, std::string_view motivo) {
  std::string t = "invalid args `";
  t += chave;
  t += "` for command `";
  t += comando;
  t += "`: ";
  t += motivo;
  return t;
}

}  // namespace framework
