#pragma once
// The values the editor feature passes around: the family that decides how a
// line reaches an editor's command line, the editor the user chose, an editor
// found installed, and the refusals of choosing, testing and launching.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.hpp"

namespace editor {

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
  // Linux editors whose command line takes a line in a form of their own:
  // "--line N" (Mousepad, Geany), "+N" before the file (Pluma and Xed).
  Mousepad,
  Geany,
  Pluma,
  SemLinha,
};

// The JSON names, in declaration order.
inline constexpr std::array<std::string_view, 17> NOMES_DE_FAMILIA{
    "vs_code", "jet_brains", "zed",  "sublime", "bb_edit", "cot_editor",        "nova",
    "text_mate", "xcode",    "notepad_plus_plus", "kate", "gedit", "gnome_text_editor",
    "mousepad", "geany", "pluma", "sem_linha"};

std::string_view nome_da_familia(FamiliaEditor f);
// The name log lines use ("VsCode", "SemLinha").
std::string_view nome_descritivo(FamiliaEditor f);
// Exactly one of the JSON names, letter case included.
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

struct EditorDetectado {
  std::string id;
  std::string nome;
  std::optional<std::string> versao;
  FamiliaEditor familia = FamiliaEditor::SemLinha;
  // The program, or the desktop entry that starts it.
  std::string caminho;
  bool abre_na_linha = false;
  std::optional<std::string> url_scheme;
  // A sandboxed program, which may not see the file's folder.
  bool flatpak = false;

  bool operator==(const EditorDetectado&) const = default;
};

EditorEscolhido escolhido_de(const EditorDetectado& d);

// {id, nome, versao, familia, caminho, abre_na_linha, url_scheme, flatpak}.
framework::Json json_do_detectado(const EditorDetectado& d);

// Why choosing, testing or launching an editor failed. The page tells the
// kinds apart by their JSON names; each kind carries only its own fields.
struct ErroEditor {
  enum class Tipo {
    NaoConfigurado,          // nothing chosen and nothing named
    NaoEncontrado,           // nome: the editor, id or path asked for
    EditorInvalido,          // motivo: the user's text
    ArquivoSumiu,            // caminho
    FalhaAoLancar,           // nome (the program), erro (the system's text)
    ForaDaCerca,
    RaizInvalida,
    CaminhoIntransmissivel,  // caminho
    Outro,                   // msg
  };
  Tipo tipo = Tipo::Outro;
  // The kind's fields, in the order the page receives them.
  std::string a;
  std::string b;

  static ErroEditor nao_configurado() { return {Tipo::NaoConfigurado, {}, {}}; }
  static ErroEditor nao_encontrado(std::string nome) { return {Tipo::NaoEncontrado, std::move(nome), {}}; }
  static ErroEditor editor_invalido(std::string motivo) { return {Tipo::EditorInvalido, std::move(motivo), {}}; }
  static ErroEditor arquivo_sumiu(std::string caminho) { return {Tipo::ArquivoSumiu, std::move(caminho), {}}; }
  static ErroEditor falha_ao_lancar(std::string nome, std::string erro) {
    return {Tipo::FalhaAoLancar, std::move(nome), std::move(erro)};
  }
  static ErroEditor fora_da_cerca() { return {Tipo::ForaDaCerca, {}, {}}; }
  static ErroEditor raiz_invalida() { return {Tipo::RaizInvalida, {}, {}}; }
  static ErroEditor caminho_intransmissivel(std::string caminho) {
    return {Tipo::CaminhoIntransmissivel, std::move(caminho), {}};
  }
  static ErroEditor outro(std::string msg) { return {Tipo::Outro, std::move(msg), {}}; }

  bool operator==(const ErroEditor&) const = default;
};

// The JSON name of the kind ("nao_encontrado").
std::string_view nome_do_tipo(ErroEditor::Tipo t);
// The names of the kind's fields, in order; unused entries are empty.
std::array<std::string_view, 2> campos_do_tipo(ErroEditor::Tipo t);

}  // namespace editor
