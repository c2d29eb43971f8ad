/*
 * Turns the text of prefs.json into a preferences record and a record back into that text. Both
 * directions walk the DECLARACOES table, so they share its keys and its order. Reading parses
 * strictly, starts from a default record and overwrites the fields it finds, by key in an object
 * or by place in an array; one value of the wrong type refuses the whole text. Writing takes each
 * row's value from valor_na_resposta.
 */
#include "prefs/registro.hpp"

#include <cstddef>
#include <vector>

#include "editor/normalizar_id.hpp"
#include "framework/json.hpp"
#include "platform/json_estrito.hpp"

namespace prefs {

namespace {

using framework::Json;

std::optional<FamiliaEditor> ler_familia(const Json& v) {
  if (v.is_string()) return familia_pelo_nome(v.get_ref<const std::string&>());
  // The tagged form of a variant without data: {"kate": null}.
  if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) return familia_pelo_nome(v.begin().key());
  return std::nullopt;
}

// A name's place here is the index that ler_campo_do_editor switches on and the place of the value
// in the array form, so the two must change together. url_scheme stays last because ler_editor
// lets that one be absent and demands the five before it.
constexpr std::array<std::string_view, 6> CHAVES_DO_EDITOR{"id",      "nome",          "familia",
                                                           "caminho", "abre_na_linha", "url_scheme"};

// One editor field by its place; false when the value has the wrong type.
bool ler_campo_do_editor(EditorEscolhido& e, std::size_t i, const Json& v) {
  switch (i) {
    case 0:
    case 1:
    case 3: {
      if (!v.is_string()) return false;
      std::string& alvo = i == 0 ? e.id : i == 1 ? e.nome : e.caminho;
      alvo = v.get<std::string>();
      return true;
    }
    case 2: {
      auto f = ler_familia(v);
      if (!f) return false;
      e.familia = *f;
      return true;
    }
    case 4:
      if (!v.is_boolean()) return false;
      e.abre_na_linha = v.get<bool>();
      return true;
    case 5:
      if (v.is_null()) {
        e.url_scheme.reset();
        return true;
      }
      if (!v.is_string()) return false;
      e.url_scheme = v.get<std::string>();
      return true;
  }
  return false;
}

std::optional<EditorEscolhido> ler_editor(const Json& v) {
  EditorEscolhido e;
  if (v.is_object()) {
    std::array<bool, 6> visto{};
    for (const auto& [chave, valor] : v.items()) {
      for (std::size_t i = 0; i < CHAVES_DO_EDITOR.size(); ++i) {
        if (chave != CHAVES_DO_EDITOR[i]) continue;
        if (!ler_campo_do_editor(e, i, valor)) return std::nullopt;
        visto[i] = true;
      }
    }
    for (std::size_t i = 0; i < 5; ++i)
      if (!visto[i]) return std::nullopt;
  } else if (v.is_array()) {
    if (v.size() < 5 || v.size() > 6) return std::nullopt;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!ler_campo_do_editor(e, i, v[i])) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Done after both forms have filled the record, so an object and an array with the same id give
  // the same result.
  e.id = editor::normalizar_id(e.id);
  return e;
}

// A row without a member pointer is the editor's. There null clears the choice, while a record
// that cannot be read makes the answer false, and ler_texto then refuses the whole text.
bool ler_campo(Prefs& p, const Declaracao& d, const Json& v) {
  if (!d.campo) {
    if (v.is_null()) {
      p.editor.reset();
      return true;
    }
    p.editor = ler_editor(v);
    return p.editor.has_value();
  }
  if (!v.is_boolean()) return false;
  p.*d.campo = v.get<bool>();
  return true;
}

}  // namespace

std::optional<Prefs> ler_texto(std::string_view texto) {
  const std::optional<Json> doc = platform::ler_json_estrito(texto);
  if (!doc) return std::nullopt;
  Prefs p;
  if (doc->is_object()) {
    // A key that no row declares is passed over, and a row whose key is absent keeps the default
    // that the Prefs constructor gave it.
    for (const auto& [chave, valor] : doc->items()) {
      for (const Declaracao& d : DECLARACOES)
        if (chave == d.chave && !ler_campo(p, d, valor)) return std::nullopt;
    }
    return p;
  }
  if (doc->is_array()) {
    // A shorter array fills the first rows and leaves the rest at their defaults: eight items
    // reach avisar_atualizacoes and leave the editor unset. Refusing a longer one also keeps
    // DECLARACOES[i] in range below.
    if (doc->size() > DECLARACOES.size()) return std::nullopt;
    for (std::size_t i = 0; i < doc->size(); ++i)
      if (!ler_campo(p, DECLARACOES[i], (*doc)[i])) return std::nullopt;
    return p;
  }
  return std::nullopt;  // also an object that repeated a key
}

framework::Json json_do_editor(const std::optional<EditorEscolhido>& editor) {
  if (!editor) return nullptr;
  const EditorEscolhido& e = *editor;
  Json ed = Json::object();
  ed["id"] = e.id;
  ed["nome"] = e.nome;
  ed["familia"] = std::string(nome_da_familia(e.familia));
  ed["caminho"] = e.caminho;
  ed["abre_na_linha"] = e.abre_na_linha;
  // The key is written even without a scheme, as null, which ler_campo_do_editor reads back as no
  // value.
  ed["url_scheme"] = e.url_scheme ? Json(*e.url_scheme) : Json(nullptr);
  return ed;
}

framework::Json valor_na_resposta(const Prefs& p, const Declaracao& d) {
  return d.campo ? Json(p.*d.campo) : json_do_editor(p.editor);
}

std::string texto_do_arquivo(const Prefs& p) {
  Json o = Json::object();
  for (const Declaracao& d : DECLARACOES) o[std::string(d.chave)] = valor_na_resposta(p, d);
  // A program path need not be UTF-8 on Linux; the file must be.
  return o.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace prefs
