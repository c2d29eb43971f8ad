#pragma once
// The host preferences record and its file form, prefs.json.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.hpp"

namespace prefs {

enum class FamiliaEditor {
  VsCode,
  JetBrains,
  Zed,
  Sublime,
  BbEdit,
  CotEditor,
  Nova,
  TextMate,
  Xcode,
  NotepadPlusPlus,
  Kate,
  Gedit,
  GnomeTextEditor,
  SemLinha,
};

// The file's names, in declaration order.
inline constexpr std::array<std::string_view, 14> NOMES_DE_FAMILIA{
    "vs_code", "jet_brains", "zed",  "sublime", "bb_edit", "cot_editor",        "nova",
    "text_mate", "xcode",    "notepad_plus_plus", "kate", "gedit", "gnome_text_editor", "sem_linha"};

std::string_view nome_da_familia(FamiliaEditor f);
std::optional<FamiliaEditor> familia_pelo_nome(std::string_view nome);

struct EditorEscolhido {
  std::string id;
  std::string nome;
  FamiliaEditor familia = FamiliaEditor::SemLinha;
  std::string caminho;
  bool abre_na_linha = false;
  std::optional<std::string> url_scheme;

  bool operator==(const EditorEscolhido&) const = default;
};

struct Prefs {
  bool quit_on_last_close = false;
  bool manter_no_dock = true;
  bool manter_na_barra = true;
  bool abrir_no_login = false;
  bool abrir_minimizado_no_login = false;
  bool verificar_atualizacoes = true;
  bool instalar_atualizacoes = true;
  bool avisar_atualizacoes = true;
  std::optional<EditorEscolhido> editor;
  bool editor_perguntar = false;
  bool abrir_projeto = false;
  bool editar_habilitado = false;

  bool operator==(const Prefs&) const = default;
};

// The record in a prefs.json text; nothing when the text does not hold one
// exactly as the file form allows (the caller then takes the defaults).
// The editor's id comes back normalised.
std::optional<Prefs> ler_texto(std::string_view texto);

// The chosen editor as prefs.json and the page both see it: null, or
// {id, nome, familia, caminho, abre_na_linha, url_scheme} in that order.
framework::Json json_do_editor(const std::optional<EditorEscolhido>& editor);

// The file's bytes: two-space indented JSON, the twelve keys in field order,
// no line break at the end.
std::string texto_do_arquivo(const Prefs& p);

}  // namespace prefs
