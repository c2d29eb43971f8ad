/*
 * Turns the editor feature's enums and records into the names and JSON used outside it. Families
 * and failure kinds are cast to an index into a parallel table, so each table must follow its
 * enum's declaration order. Reading a family name back is a linear search whose index becomes the
 * enum value.
 */
#include "editor/registros.hpp"

namespace editor {

namespace {

// Sized from NOMES_DE_FAMILIA: one entry too many does not compile, but one too few leaves an
// empty name at the end.
constexpr std::array<std::string_view, NOMES_DE_FAMILIA.size()> NOMES_DESCRITIVOS{
    "VsCode", "JetBrains", "Zed",   "Sublime", "BbEdit",         "CotEditor", "Nova",
    "TextMate", "Xcode",   "NotepadPlusPlus", "Kate", "Gedit", "GnomeTextEditor",
    "Mousepad", "Geany", "Pluma", "SemLinha"};

constexpr std::array<std::string_view, 9> NOMES_DOS_TIPOS{
    "nao_configurado", "nao_encontrado", "editor_invalido",         "arquivo_sumiu", "falha_ao_lancar",
    "fora_da_cerca",   "raiz_invalida",  "caminho_intransmissivel", "outro"};

}  // namespace

std::string_view nome_da_familia(FamiliaEditor f) { return NOMES_DE_FAMILIA[static_cast<std::size_t>(f)]; }

std::string_view nome_descritivo(FamiliaEditor f) { return NOMES_DESCRITIVOS[static_cast<std::size_t>(f)]; }

std::optional<FamiliaEditor> familia_pelo_nome(std::string_view nome) {
  for (std::size_t i = 0; i < NOMES_DE_FAMILIA.size(); ++i)
    if (NOMES_DE_FAMILIA[i] == nome) return static_cast<FamiliaEditor>(i);
  return std::nullopt;
}

// The values are positional and follow EditorEscolhido's declaration order; versao and flatpak are
// dropped.
EditorEscolhido escolhido_de(const EditorDetectado& d) {
  return {d.id, d.nome, d.familia, d.caminho, d.abre_na_linha, d.url_scheme};
}

framework::Json json_do_detectado(const EditorDetectado& d) {
  using framework::Json;
  Json o = Json::object();
  o["id"] = d.id;
  o["nome"] = d.nome;
  // An absent version becomes null, so the key is present either way; url_scheme works alike.
  o["versao"] = d.versao ? Json(*d.versao) : Json(nullptr);
  o["familia"] = std::string(nome_da_familia(d.familia));
  o["caminho"] = d.caminho;
  o["abre_na_linha"] = d.abre_na_linha;
  o["url_scheme"] = d.url_scheme ? Json(*d.url_scheme) : Json(nullptr);
  o["flatpak"] = d.flatpak;
  return o;
}

std::string_view nome_do_tipo(ErroEditor::Tipo t) { return NOMES_DOS_TIPOS[static_cast<std::size_t>(t)]; }

// Entry 0 names ErroEditor's `a` and entry 1 its `b`: for FalhaAoLancar, `a` is "nome" and `b` is
// "erro".
std::array<std::string_view, 2> campos_do_tipo(ErroEditor::Tipo t) {
  using T = ErroEditor::Tipo;
  switch (t) {
    case T::NaoEncontrado:
      return {"nome", ""};
    case T::EditorInvalido:
      return {"motivo", ""};
    case T::ArquivoSumiu:
    case T::CaminhoIntransmissivel:
      return {"caminho", ""};
    case T::FalhaAoLancar:
      return {"nome", "erro"};
    case T::Outro:
      return {"msg", ""};
    case T::NaoConfigurado:
    case T::ForaDaCerca:
    case T::RaizInvalida:
      break;
  }
  return {"", ""};
}

}  // namespace editor
