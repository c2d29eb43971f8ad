#pragma once
// The host preferences record and its file form, prefs.json.
#include <array>
#include <cstdint>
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

// The fields' defaults are those of the table below, set by the constructor.
struct Prefs {
  Prefs();

  bool quit_on_last_close{};
  bool manter_no_dock{};
  bool manter_na_barra{};
  bool abrir_no_login{};
  bool abrir_minimizado_no_login{};
  bool verificar_atualizacoes{};
  bool instalar_atualizacoes{};
  bool avisar_atualizacoes{};
  std::optional<EditorEscolhido> editor;
  bool editor_perguntar{};
  bool abrir_projeto{};
  bool editar_habilitado{};

  bool operator==(const Prefs&) const = default;
};

// Which of the host's answers carries a preference to the page.
enum class Resposta : std::uint8_t {
  Sistema,      // a field of kl_get_system_prefs
  Entrada,      // that field too, but asked of the login entry each time
  Atualizador,  // a field of the updater's published state
  Propria,      // its own reading command answers it bare
};

// Who carries out the preference's command.
enum class Definidor : std::uint8_t {
  Interruptor,  // this module's switch setter
  Atualizador,  // that setter, then the updater republishes its state
  Proprio,      // its feature's own command, which does more than store it
};

// One host preference. The page declares the same ones (its key, command,
// default and answer field), and a page test holds the two tables together.
struct Declaracao {
  std::string_view chave;      // in prefs.json
  bool Prefs::*campo;          // nothing for the editor, the one non-switch
  std::string_view nome;       // its field in the answer that carries it; for its
                               // own reading command, that command
  Resposta resposta;
  std::string_view comando;    // the page's command that sets it
  Definidor definidor;
  bool padrao;
};

// In the file's order, which is also the place of each in the array form an
// older version wrote: rows are added at the end only.
inline constexpr std::array<Declaracao, 12> DECLARACOES{{
    // clang-format off
    {"quit_on_last_close",        &Prefs::quit_on_last_close,        "kl_get_quit_on_last_close", Resposta::Propria,     "kl_set_quit_on_last_close", Definidor::Interruptor, false},
    {"manter_no_dock",            &Prefs::manter_no_dock,            "dock",               Resposta::Sistema,     "kl_set_dock",               Definidor::Interruptor, true},
    {"manter_na_barra",           &Prefs::manter_na_barra,           "barra",              Resposta::Sistema,     "kl_set_menubar",            Definidor::Interruptor, true},
    {"abrir_no_login",            &Prefs::abrir_no_login,            "login",              Resposta::Entrada,     "kl_set_login",              Definidor::Proprio,     false},
    {"abrir_minimizado_no_login", &Prefs::abrir_minimizado_no_login, "login_minimizado",   Resposta::Sistema,     "kl_set_login_minimizado",   Definidor::Interruptor, false},
    {"verificar_atualizacoes",    &Prefs::verificar_atualizacoes,    "verificar",          Resposta::Atualizador, "kl_set_update_check",       Definidor::Atualizador, true},
    {"instalar_atualizacoes",     &Prefs::instalar_atualizacoes,     "automatico",         Resposta::Atualizador, "kl_set_update_auto",        Definidor::Atualizador, true},
    {"avisar_atualizacoes",       &Prefs::avisar_atualizacoes,       "avisar",             Resposta::Atualizador, "kl_set_update_notify",      Definidor::Atualizador, true},
    {"editor",                    nullptr,                           "editor",             Resposta::Sistema,     "kl_set_editor_prefs",       Definidor::Proprio,     false},
    {"editor_perguntar",          &Prefs::editor_perguntar,          "editor_perguntar",   Resposta::Sistema,     "kl_set_editor_prefs",       Definidor::Proprio,     false},
    {"abrir_projeto",             &Prefs::abrir_projeto,             "abrir_projeto",      Resposta::Sistema,     "kl_set_editor_prefs",       Definidor::Proprio,     false},
    {"editar_habilitado",         &Prefs::editar_habilitado,         "editar_habilitado",  Resposta::Sistema,     "kl_set_edit_enabled",       Definidor::Proprio,     false},
    // clang-format on
}};

inline Prefs::Prefs() {
  for (const Declaracao& d : DECLARACOES)
    if (d.campo) this->*d.campo = d.padrao;
}

// A preference's value as its answer carries it (the editor's record for
// the editor's row).
framework::Json valor_na_resposta(const Prefs& p, const Declaracao& d);

// The record in a prefs.json text; nothing when the text does not hold one
// exactly as the file form allows (the caller then takes the defaults).
// The editor's id comes back normalised.
std::optional<Prefs> ler_texto(std::string_view texto);

// The chosen editor as prefs.json and the page both see it: null, or
// {id, nome, familia, caminho, abre_na_linha, url_scheme} in that order.
framework::Json json_do_editor(const std::optional<EditorEscolhido>& editor);

// The file's bytes: two-space indented JSON, the table's keys in its order,
// no line break at the end.
std::string texto_do_arquivo(const Prefs& p);

}  // namespace prefs
