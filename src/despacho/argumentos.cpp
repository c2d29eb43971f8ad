/*
 * Turns the JSON payload of a page call into typed arguments, or throws ErroDeArgumento with a
 * text built from the command, the key and the reason. The getters find their value through
 * buscar, check its JSON type and copy it out; registro instead returns a reference into the
 * payload. Failures end in falhar, and the code after a failed check relies on it not returning.
 */
#include "despacho/argumentos.hpp"

#include <limits>

#include "framework/mensagem.hpp"
#include "platform/utf8.hpp"

namespace despacho {

namespace {

std::string entre_crases(std::string_view texto) {
  std::string s;
  s.reserve(texto.size() + 2);
  s += '`';
  s += texto;
  s += '`';
  return s;
}

}  // namespace

std::string descrever_valor_json(const framework::Json& valor) {
  switch (valor.type()) {
    case framework::Json::value_t::null:
      return "null";
    case framework::Json::value_t::boolean:
      return "boolean " + entre_crases(valor.get<bool>() ? "true" : "false");
    case framework::Json::value_t::number_integer:
    case framework::Json::value_t::number_unsigned:
      return "integer " + entre_crases(framework::json_texto(valor));
    case framework::Json::value_t::number_float:
      return "floating point " + entre_crases(framework::json_texto(valor));
    case framework::Json::value_t::string: {
      // Quoted and escaped as JSON, so a control character in the value
      // cannot reach the page or a log unescaped. Of a huge value only the
      // start is quoted; the mark stays outside the quotes, which hold only
      // what the page sent.
      const std::string& t = valor.get_ref<const std::string&>();
      // If the prefix covers the whole text, the value is quoted entire; otherwise the cut piece
      // is wrapped in a new Json so that it gets its own closing quote and escapes.
      const std::size_t n = platform::bytes_do_prefixo(t);
      if (n == t.size()) return "string " + framework::json_texto(valor);
      return "string " + framework::json_texto(framework::Json(t.substr(0, n))) + "…";
    }
    case framework::Json::value_t::array:
      return "sequence";
    case framework::Json::value_t::object:
      return "map";
    case framework::Json::value_t::binary:
      return "byte array";
    case framework::Json::value_t::discarded:
      // The switch has no default label, so a compiler that checks enum switches can point out a
      // type left unhandled.
      break;
  }
  return "unknown value";
}

// The payload is kept by pointer and not owned, so it must outlive this object. A null pointer
// stands for a call that carried bytes instead of JSON.
Argumentos::Argumentos(std::string_view comando, const framework::Json* payload)
    : comando_(comando), payload_(payload) {}

// Must throw in every case: buscar ends on a call to it with no return value after it.
void Argumentos::falhar(std::string_view chave, std::string_view motivo) const {
  throw ErroDeArgumento(framework::texto_de_erro_de_argumento(comando_, chave, motivo));
}

void Argumentos::tipo_invalido(std::string_view chave, const framework::Json& achado,
                               std::string_view esperado) const {
  std::string motivo = "invalid type: " + descrever_valor_json(achado) + ", expected ";
  motivo += esperado;
  falhar(chave, motivo);
}

// Returns null only for an optional key that is absent. A bytes payload fails even for an optional
// key.
const framework::Json* Argumentos::buscar(std::string_view chave, bool obrigatorio) const {
  if (payload_ == nullptr) {
    std::string motivo = "command " + comando_ + " expected a value for key ";
    motivo += chave;
    motivo += " but the IPC call used a bytes payload";
    falhar(chave, motivo);
  }
  // A payload that is not an object, such as an array, is treated as having no keys.
  if (payload_->is_object()) {
    auto it = payload_->find(chave);
    // A key holding JSON null counts as found, so texto reports it as an invalid type, not as a
    // missing key.
    if (it != payload_->end()) return &*it;
  }
  if (!obrigatorio) return nullptr;
  std::string motivo = "command " + comando_ + " missing required key ";
  motivo += chave;
  falhar(chave, motivo);
}

std::string Argumentos::texto(std::string_view chave) const {
  const framework::Json& v = *buscar(chave, true);
  if (!v.is_string()) tipo_invalido(chave, v, "a string");
  return v.get<std::string>();
}

bool Argumentos::booleano(std::string_view chave) const {
  const framework::Json& v = *buscar(chave, true);
  if (!v.is_boolean()) tipo_invalido(chave, v, "a boolean");
  return v.get<bool>();
}

// Integers are accepted as well, so 3 is read as 3.0; beyond 2^53 the conversion may round.
double Argumentos::numero(std::string_view chave) const {
  const framework::Json& v = *buscar(chave, true);
  if (!v.is_number()) tipo_invalido(chave, v, "f64");
  return v.get<double>();
}

namespace {

// Reads an integral JSON number into [0, maximo]. A float is a type mismatch
// even when its value is whole: the page must send an integer.
template <typename T>
std::optional<T> inteiro_no_intervalo(const framework::Json& v, bool& eh_inteiro) {
  // The flag separates two failures that both return nothing: 3.0 clears it, a wrong type, while
  // -1 leaves it set, a value out of range.
  eh_inteiro = v.is_number_integer();
  if (!eh_inteiro) return std::nullopt;
  // is_number_integer is also true for unsigned values. They are read separately because those
  // above the int64 maximum would not fit the signed read below.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    // For a 32-bit T, 4294967295 passes and 4294967296 is refused.
    if (u > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(u);
  }
  auto i = v.get<std::int64_t>();
  // The sign is tested first: cast to unsigned, -1 would become the largest 64-bit value and pass
  // for a 64-bit T.
  if (i < 0 || static_cast<std::uint64_t>(i) > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(i);
}

}  // namespace

std::uint64_t Argumentos::contagem(std::string_view chave) const {
  const framework::Json& v = *buscar(chave, true);
  bool eh_inteiro = false;
  auto n = inteiro_no_intervalo<std::uint64_t>(v, eh_inteiro);
  // The type is judged before the range, since n is empty in both failures. So -1 reaches the next
  // line and reads "invalid value: integer `-1`, expected u64".
  if (!eh_inteiro) tipo_invalido(chave, v, "u64");
  if (!n) falhar(chave, "invalid value: " + descrever_valor_json(v) + ", expected u64");
  return *n;
}

std::uint32_t Argumentos::numero_de_linha(std::string_view chave) const {
  const framework::Json& v = *buscar(chave, true);
  bool eh_inteiro = false;
  auto n = inteiro_no_intervalo<std::uint32_t>(v, eh_inteiro);
  if (!eh_inteiro) tipo_invalido(chave, v, "u32");
  if (!n) falhar(chave, "invalid value: " + descrever_valor_json(v) + ", expected u32");
  return *n;
}

std::vector<std::string> Argumentos::lista_de_textos(std::string_view chave) const {
  const framework::Json& v = *buscar(chave, true);
  if (!v.is_array()) tipo_invalido(chave, v, "a sequence");
  std::vector<std::string> lista;
  lista.reserve(v.size());
  for (const auto& elemento : v) {
    // One wrong element rejects the whole list. The message describes that element but names only
    // the key, not its position.
    if (!elemento.is_string()) tipo_invalido(chave, elemento, "a string");
    lista.push_back(elemento.get<std::string>());
  }
  return lista;
}

std::optional<std::string> Argumentos::texto_opcional(std::string_view chave) const {
  const framework::Json* v = buscar(chave, false);
  // An absent key and an explicit null mean the same; an empty string is still a value and is
  // returned.
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!v->is_string()) tipo_invalido(chave, *v, "a string");
  return v->get<std::string>();
}

// The reference points into the payload and is valid only as long as the payload is.
const framework::Json& Argumentos::registro(std::string_view chave) const {
  const framework::Json& v = *buscar(chave, true);
  if (!v.is_object()) tipo_invalido(chave, v, "a map");
  return v;
}

}  // namespace despacho
