#pragma once
// Decoding of a command's named arguments from the call's JSON payload.
// Every failure carries the text the page receives, so the dispatcher only
// has to catch ErroDeArgumento and answer with its text.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/json.hpp"

namespace despacho {

struct ErroDeArgumento : std::exception {
  explicit ErroDeArgumento(std::string texto_completo) : texto(std::move(texto_completo)) {}
  const char* what() const noexcept override { return texto.c_str(); }

  // "invalid args `{chave}` for command `{comando}`: {motivo}"
  std::string texto;
};

class Argumentos {
 public:
  // `payload` is not copied and must outlive this object. nullptr means the
  // call arrived as raw bytes, which carries no named values at all.
  Argumentos(std::string_view comando, const framework::Json* payload);

  std::string texto(std::string_view chave) const;
  bool booleano(std::string_view chave) const;
  double numero(std::string_view chave) const;
  std::uint64_t contagem(std::string_view chave) const;
  std::uint32_t numero_de_linha(std::string_view chave) const;
  std::vector<std::string> lista_de_textos(std::string_view chave) const;
  // A missing key and null both give nullopt.
  std::optional<std::string> texto_opcional(std::string_view chave) const;
  // A present JSON object; its fields are decoded by the command that owns it.
  const framework::Json& registro(std::string_view chave) const;
  // The value as it came, for a record the command reads itself; null when
  // the key is missing and not `obrigatorio`.
  const framework::Json* bruto(std::string_view chave, bool obrigatorio) const { return buscar(chave, obrigatorio); }
  // Refuses the argument with the reader's message.
  [[noreturn]] void recusar(std::string_view chave, std::string_view motivo) const { falhar(chave, motivo); }

 private:
  // The value under `chave`, or nullptr when it is missing and `obrigatorio`
  // is false.
  const framework::Json* buscar(std::string_view chave, bool obrigatorio) const;
  [[noreturn]] void falhar(std::string_view chave, std::string_view motivo) const;
  [[noreturn]] void tipo_invalido(std::string_view chave, const framework::Json& achado,
                                  std::string_view esperado) const;

  std::string comando_;
  const framework::Json* payload_;
};

// How a strict JSON reader names a value it did not expect, e.g.
// "integer `3`", "string \"x\"", "map".
std::string descrever_valor_json(const framework::Json& valor);

}  // namespace despacho
