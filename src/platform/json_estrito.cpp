#include "platform/json_estrito.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

// None of our files nests more than a few levels; a document nested deeper
// than this is damaged, and building it would let later copies and
// comparisons, which recurse, run the stack out.
constexpr std::size_t PROFUNDIDADE_MAXIMA = 512;

// Builds the document from the parser's events, as the library's own builder
// does, but remembers the keys of each open object.
class Montador {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  Json raiz;

  bool null() { return colocar(nullptr); }
  bool boolean(bool v) { return colocar(v); }
  bool number_integer(number_integer_t v) { return colocar(v); }
  bool number_unsigned(number_unsigned_t v) { return colocar(v); }
  bool number_float(number_float_t v, const string_t&) { return colocar(v); }
  bool string(string_t& v) { return colocar(std::move(v)); }
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) {
    if (pilha_.size() >= PROFUNDIDADE_MAXIMA) return false;
    Json* novo = colocar_valor(Json::object());
    pilha_.push_back({novo, {}, false});
    return true;
  }
  bool key(string_t& k) {
    Nivel& n = pilha_.back();
    if (!n.chaves.insert(k).second) n.repetido = true;
    // A repeated key's later value lands on the same member; the object is
    // thrown away at its end anyway.
    proximo_ = &(*n.valor)[k];
    return true;
  }
  bool end_object() {
    Nivel& n = pilha_.back();
    if (n.repetido) *n.valor = Json(Json::value_t::discarded);
    pilha_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (pilha_.size() >= PROFUNDIDADE_MAXIMA) return false;
    Json* novo = colocar_valor(Json::array());
    pilha_.push_back({novo, {}, false});
    return true;
  }
  bool end_array() {
    pilha_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct Nivel {
    Json* valor;
    std::unordered_set<std::string> chaves;
    bool repetido;
  };

  template <class V>
  bool colocar(V&& v) {
    colocar_valor(Json(std::forward<V>(v)));
    return true;
  }

  // Where a value goes: the root, the next element of an array, or the
  // member whose key came last. The pointer stays valid until a sibling is
  // added, and siblings come only after this value is complete.
  Json* colocar_valor(Json v) {
    if (pilha_.empty()) {
      raiz = std::move(v);
      return &raiz;
    }
    Json* pai = pilha_.back().valor;
    if (pai->is_array()) {
      pai->push_back(std::move(v));
      return &pai->back();
    }
    *proximo_ = std::move(v);
    return proximo_;
  }

  std::vector<Nivel> pilha_;
  Json* proximo_ = nullptr;
};

}  // namespace

std::optional<Json> ler_json_estrito(std::string_view texto) {
  // The library skips a byte-order mark by itself; a file that carries one
  // was not written by us.
  if (texto.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Montador m;
  const bool ok = Json::sax_parse(texto, &m, nlohmann::detail::input_format_t::json, true, false);
  if (!ok) return std::nullopt;
  return std::move(m.raiz);
}

}  // namespace platform
