/*
 * Converts the marks records from JSON and back, and trims marks before they are stored. Reading
 * goes through Registro and small typed readers that throw FormatoInvalido at the first fault; the
 * functions that start from a file's text turn that into an empty result, while those that start
 * from a parsed value let it reach the caller. Writing uses one builder for both the stored
 * document and the page's answer, so a change to it affects both.
 */
#include "marcas/documento.hpp"

#include <limits>

#include "alcance/leitura.hpp"
#include "despacho/argumentos.hpp"
#include "platform/json_estrito.hpp"
#include "platform/utf8.hpp"

namespace marcas {
namespace {

using framework::Json;

[[noreturn]] void recusar(std::string motivo) { throw FormatoInvalido(std::move(motivo)); }

[[noreturn]] void tipo_errado(const Json& v, std::string_view esperado) {
  recusar("invalid type: " + despacho::descrever_valor_json(v) + ", expected " + std::string(esperado));
}

// The strict reader throws away an object that repeats a key; nothing else
// is ever discarded.
void sem_repeticao(const Json& v) {
  if (v.is_discarded()) recusar("duplicate field in object");
}

// One record read by the names of its fields from an object, or by their
// places from an array. `minimo` is how many leading places an array must
// fill: those of every field without a default.
class Registro {
 public:
  // Keeps a reference to `v`, which must outlive the record. An array needs between `minimo` and
  // `campos.size()` elements: a Mark takes 5 to 7, an Anchor exactly 6, because its last field is
  // required even though three before it may be absent from an object. Unknown keys of an object
  // are ignored.
  Registro(const Json& v, std::string_view nome, std::vector<std::string_view> campos, std::size_t minimo)
      : v_(v), campos_(std::move(campos)) {
    sem_repeticao(v);
    const std::string registro = "struct " + std::string(nome);
    if (!v.is_object() && !v.is_array()) tipo_errado(v, registro);
    if (v.is_array() && v.size() < minimo)
      recusar("invalid length " + std::to_string(v.size()) + ", expected " + registro + " with " +
              std::to_string(campos_.size()) + " elements");
    if (v.is_array() && v.size() > campos_.size())
      recusar("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
  }

  // The field's value; null when it is absent.
  const Json* campo(std::string_view nome) const {
    if (v_.is_object()) {
      auto it = v_.find(nome);
      return it == v_.end() ? nullptr : &*it;
    }
    // A field's place in `campos_` is its place in the array, so reordering the list changes what
    // an array means. The search has no end test: `nome` must be one of the listed names.
    std::size_t i = 0;
    while (campos_[i] != nome) ++i;
    return i < v_.size() ? &v_[i] : nullptr;
  }
  const Json& exigido(std::string_view nome) const {
    const Json* j = campo(nome);
    // Only absence is tested here. An explicit null counts as present and is refused later by the
    // typed reader, as a wrong type.
    if (!j) recusar("missing field `" + std::string(nome) + "`");
    return *j;
  }

 private:
  const Json& v_;
  std::vector<std::string_view> campos_;
};

std::string texto(const Json& j) {
  // Checked before the type, so that a repeated key is reported as such and not as a value that is
  // no string.
  sem_repeticao(j);
  if (!j.is_string()) tipo_errado(j, "a string");
  return j.get<std::string>();
}

bool booleano(const Json& j) {
  if (!j.is_boolean()) tipo_errado(j, "a boolean");
  return j.get<bool>();
}

// A JSON integer, written without fraction or exponent, within 0..maximo.
std::uint64_t inteiro(const Json& j, std::uint64_t maximo, std::string_view nome) {
  sem_repeticao(j);
  if (!j.is_number_integer()) tipo_errado(j, nome);
  // Negatives must be refused before the unsigned conversion, which would turn -1 into
  // 18446744073709551615, a value the u64 limit lets through.
  if (!j.is_number_unsigned() && j.get<std::int64_t>() < 0)
    recusar("invalid value: " + despacho::descrever_valor_json(j) + ", expected " + std::string(nome));
  const std::uint64_t n = j.get<std::uint64_t>();
  if (n > maximo) recusar("invalid value: " + despacho::descrever_valor_json(j) + ", expected " + std::string(nome));
  return n;
}
std::uint32_t u32(const Json& j) {
  return static_cast<std::uint32_t>(inteiro(j, std::numeric_limits<std::uint32_t>::max(), "u32"));
}
std::uint64_t u64(const Json& j) { return inteiro(j, std::numeric_limits<std::uint64_t>::max(), "u64"); }

template <class F>
auto lista(const Json& j, F elemento) {
  sem_repeticao(j);
  if (!j.is_array()) tipo_errado(j, "a sequence");
  std::vector<decltype(elemento(j))> r;
  r.reserve(j.size());
  // Order and duplicates are kept, and one bad element makes the whole list fail.
  for (const Json& e : j) r.push_back(elemento(e));
  return r;
}

std::vector<std::string> textos(const Json& j) { return lista(j, texto); }

// A field that reads as nothing when it is absent or null.
template <class F>
auto opcional(const Json* j, F ler) -> std::optional<decltype(ler(*j))> {
  if (!j || j->is_null()) return std::nullopt;
  return ler(*j);
}

Ancora ancora(const Json& v) {
  Registro r(v, "Anchor", {"line", "endLine", "exact", "prefix", "suffix", "lineHashes"}, 6);
  Ancora a;
  a.line = u32(r.exigido("line"));
  a.endLine = u32(r.exigido("endLine"));
  // These three may be absent and then stay empty, but a null is refused, since it is passed on to
  // the list reader.
  if (const Json* j = r.campo("exact")) a.exact = textos(*j);
  if (const Json* j = r.campo("prefix")) a.prefix = textos(*j);
  if (const Json* j = r.campo("suffix")) a.suffix = textos(*j);
  a.lineHashes = textos(r.exigido("lineHashes"));
  return a;
}

Marca marca(const Json& v) {
  Registro r(v, "Mark", {"id", "created", "updated", "anchor", "note", "suggestion", "orphan"}, 5);
  Marca m;
  m.id = texto(r.exigido("id"));
  m.created = texto(r.exigido("created"));
  m.updated = texto(r.exigido("updated"));
  m.anchor = ancora(r.exigido("anchor"));
  m.note = texto(r.exigido("note"));
  m.suggestion = opcional(r.campo("suggestion"), texto);
  // An absent `orphan` leaves the default false, while null is an error; `suggestion` above
  // accepts both as nothing.
  if (const Json* j = r.campo("orphan")) m.orphan = booleano(*j);
  return m;
}

Remocao remocao(const Json& v) {
  Registro r(v, "Remocao", {"id", "em"}, 2);
  // Braces evaluate from left to right, so a record that lacks both fields is reported for `id`.
  return {texto(r.exigido("id")), texto(r.exigido("em"))};
}

Candidato candidato(const Json& v) {
  Registro r(v, "Candidato", {"path", "n"}, 2);
  Candidato c;
  c.path = texto(r.exigido("path"));
  c.n = u64(r.exigido("n"));
  return c;
}

EntradaIndice entrada(const Json& v) {
  Registro r(v, "EntradaIndice", {"chave", "path", "fileId", "n"}, 4);
  EntradaIndice e;
  e.chave = texto(r.exigido("chave"));
  e.path = texto(r.exigido("path"));
  e.fileId = opcional(r.campo("fileId"), texto);
  e.n = u64(r.exigido("n"));
  return e;
}

Json json_da_ancora(const Ancora& a) {
  Json j = Json::object();
  j["line"] = a.line;
  j["endLine"] = a.endLine;
  j["exact"] = a.exact;
  j["prefix"] = a.prefix;
  j["suffix"] = a.suffix;
  j["lineHashes"] = a.lineHashes;
  return j;
}

Json json_da_marca(const Marca& m) {
  Json j = Json::object();
  j["id"] = m.id;
  j["created"] = m.created;
  j["updated"] = m.updated;
  j["anchor"] = json_da_ancora(m.anchor);
  j["note"] = m.note;
  j["suggestion"] = m.suggestion ? Json(*m.suggestion) : Json(nullptr);
  j["orphan"] = m.orphan;
  return j;
}

Json opcional_ou_nulo(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Compact, with every non-ASCII character as its own bytes and only the
// quotation mark, the backslash and the C0 controls escaped.
std::string compacto(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

SugestaoPatch sugestao(const Json& v) {
  Registro r(v, "SugestaoPatch", {"line", "endLine", "suggestion", "exact"}, 3);
  SugestaoPatch s;
  s.line = u32(r.exigido("line"));
  s.endLine = u32(r.exigido("endLine"));
  s.suggestion = texto(r.exigido("suggestion"));
  if (const Json* j = r.campo("exact")) s.exact = textos(*j);
  return s;
}

}  // namespace

std::vector<SugestaoPatch> sugestoes_de_json(const Json& v) { return lista(v, sugestao); }

// Fields that only answers carry, such as `aviso` and `candidato`, are read as well, so a document
// the page sends back as received still parses. `indiceReconstruido` is not listed and is dropped.
// Apart from having to fit in a u32, the value of `schema` is not checked here.
MarksDoc documento_de_json(const Json& v) {
  Registro r(v, "MarksDoc",
             {"schema", "path", "fileId", "docHash", "marks", "removidas", "chave", "aviso", "candidato",
              "fileIdAtual"},
             5);
  MarksDoc d;
  d.schema = u32(r.exigido("schema"));
  d.path = texto(r.exigido("path"));
  d.fileId = opcional(r.campo("fileId"), texto);
  d.docHash = texto(r.exigido("docHash"));
  d.marks = lista(r.exigido("marks"), marca);
  if (const Json* j = r.campo("removidas")) d.removidas = lista(*j, remocao);
  if (const Json* j = r.campo("chave")) d.chave = texto(*j);
  if (const Json* j = r.campo("aviso")) d.aviso = booleano(*j);
  d.candidato = opcional(r.campo("candidato"), candidato);
  d.fileIdAtual = opcional(r.campo("fileIdAtual"), texto);
  return d;
}

Indice indice_de_json(const Json& v) {
  Registro r(v, "Indice", {"schema", "arquivos"}, 2);
  Indice i;
  i.schema = u32(r.exigido("schema"));
  i.arquivos = lista(r.exigido("arquivos"), entrada);
  return i;
}

// Text that is not strict JSON and JSON of the wrong shape both come out as nothing, so the caller
// cannot tell them apart.
std::optional<MarksDoc> documento_do_texto(std::string_view t) {
  auto j = platform::ler_json_estrito(t);
  if (!j) return std::nullopt;
  try {
    return documento_de_json(*j);
  } catch (const FormatoInvalido&) {
    return std::nullopt;
  }
}

std::optional<Indice> indice_do_texto(std::string_view t) {
  auto j = platform::ler_json_estrito(t);
  if (!j) return std::nullopt;
  try {
    return indice_de_json(*j);
  } catch (const FormatoInvalido&) {
    return std::nullopt;
  }
}

// A missing `fileId` is written as null, while an empty `removidas`, false flags and the absent
// optionals at the end are left out. The reader gives the same value for either form of an
// optional field.
Json json_do_documento(const MarksDoc& d) {
  Json j = Json::object();
  j["schema"] = d.schema;
  j["path"] = d.path;
  j["fileId"] = opcional_ou_nulo(d.fileId);
  j["docHash"] = d.docHash;
  Json marks = Json::array();
  for (const Marca& m : d.marks) marks.push_back(json_da_marca(m));
  j["marks"] = std::move(marks);
  if (!d.removidas.empty()) {
    Json rem = Json::array();
    for (const Remocao& r : d.removidas) rem.push_back(Json{{"id", r.id}, {"em", r.em}});
    j["removidas"] = std::move(rem);
  }
  j["chave"] = d.chave;
  if (d.aviso) j["aviso"] = true;
  if (d.indiceReconstruido) j["indiceReconstruido"] = true;
  if (d.candidato) j["candidato"] = Json{{"path", d.candidato->path}, {"n", d.candidato->n}};
  if (d.fileIdAtual) j["fileIdAtual"] = *d.fileIdAtual;
  return j;
}

// Writes whatever is set, answer-only fields included, so a caller must clear those that should
// not reach the disk.
std::string texto_do_documento(const MarksDoc& d) { return compacto(json_do_documento(d)); }

std::string texto_do_indice(const Indice& i) {
  Json j = Json::object();
  j["schema"] = i.schema;
  Json arquivos = Json::array();
  for (const EntradaIndice& e : i.arquivos) {
    Json o = Json::object();
    o["chave"] = e.chave;
    o["path"] = e.path;
    o["fileId"] = opcional_ou_nulo(e.fileId);
    o["n"] = e.n;
    arquivos.push_back(std::move(o));
  }
  j["arquivos"] = std::move(arquivos);
  return compacto(j);
}

// Counts code points, not bytes: 201 times "é" is 402 bytes and is cut at 400. A text of 200 or
// fewer comes back whole, so cutting twice gives the same result as cutting once.
std::string cortar(std::string_view t) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < CODEPOINTS_POR_LINHA; ++n) {
    if (i >= t.size()) return std::string(t);
    const auto s = platform::examinar_utf8(reinterpret_cast<const unsigned char*>(t.data() + i), t.size() - i);
    i += s.comprimento;
  }
  return std::string(t.substr(0, i));
}

bool eh_miolo(std::string_view e) { return e.starts_with(MIOLO); }

// Takes the lines from `de` up to but not including `ate`, with LF between them and none after the
// last.
std::string miolo_de(const std::vector<std::string>& linhas, std::size_t de, std::size_t ate) {
  std::string junto;
  for (std::size_t i = de; i < ate; ++i) {
    if (i > de) junto += '\n';
    junto += linhas[i];
  }
  return std::string(MIOLO) + alcance::sha256_hex(junto);
}

void sanear(Marca& m) {
  std::vector<std::string>& exact = m.anchor.exact;
  if (exact.size() > LINHAS_CITADAS) {
    std::string meio = miolo_de(exact, 1, exact.size() - 1);
    // `meio` must be computed before this line, which moves the first and last strings out of the
    // list.
    exact = {std::move(exact.front()), std::move(meio), std::move(exact.back())};
  }
  // The lines around the range are shortened too, but their number is not limited here.
  for (auto* lista : {&m.anchor.exact, &m.anchor.prefix, &m.anchor.suffix})
    for (std::string& e : *lista)
      if (!eh_miolo(e)) e = cortar(e);
}

// The user's `note` stays, as do the line numbers and `lineHashes`; the quotes and the suggestion
// are dropped because they can hold the file's text.
void sanear_sensivel(Marca& m) {
  m.anchor.exact.clear();
  m.anchor.prefix.clear();
  m.anchor.suffix.clear();
  m.suggestion.reset();
}

}  // namespace marcas
