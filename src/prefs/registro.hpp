#pragma once
// The host preferences record and its file form, prefs.json.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "editor/registros.hpp"
#include "framework/json.hpp"

namespace prefs {

// The chosen editor's record belongs to the editor feature; the
// preferences keep one.
using editor::EditorEscolhido;
using editor::FamiliaEditor;
using editor::familia_pelo_nome;
using editor::nome_da_familia;
using editor::NOMES_DE_FAMILIA;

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
