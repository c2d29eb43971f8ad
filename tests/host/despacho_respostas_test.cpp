// What the page receives from every registered command, recorded once in
// despacho_respostas.txt: the success answer and each error kind the command
// can give (argument errors, fence refusals, reading and writing errors, plain
// texts, the error of a blocking part that died). Any change to a text or a
// JSON shape shows up here as a changed line.
//
// KELVARO_REGRAVAR=1 rewrites the file from the current answers; the diff is
// then the change to review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <utility>
#include <variant>

#include "atualizacao/estado.hpp"
#include "chamador.hpp"
#include "comandos_do_editor/comandos.hpp"
#include "despacho/erros.hpp"
#include "editor/descoberta.hpp"
#include "entregador_falso.hpp"
#include "escrita/erro.hpp"
#include "escrita/estado.hpp"
#include "escrita/salvar_como.hpp"
#include "framework/mensagem.hpp"
#include "janelas/carga.hpp"
#include "janelas/conteudo.hpp"
#include "janelas/filas.hpp"
#include "menu/menu.hpp"
#include "lib/tabela_de_comandos.hpp"
#include "marcas/erro.hpp"
#include "prefs/prefs.hpp"

namespace {

using framework::Json;

// The list belongs to the dispatcher and is handed out by reference. The test walks it after its
// own table, so a newly registered command gets its generic lines at once and fails until it has a
// case of its own.
const std::vector<despacho::Comando>& registrados() { return lib::despachante().comandos(); }

// The error a command answers when its blocking part ends without a result.
Json erro_de_interrupcao_de(const despacho::Comando& c) { return despacho::json(despacho::erro_de_interrupcao(c.erro)); }

// The path is built from the source file's own location, so a rewrite lands beside the test in the
// source tree, not in the build folder. The folder of the sources must therefore still exist when
// the test runs.
std::string gravado() { return (std::filesystem::path(__FILE__).parent_path() / "despacho_respostas.txt").string(); }

// Replaces in place, from left to right. The search resumes after the inserted text, so a
// replacement that contains the searched text is not expanded again: "a" to "aa" turns "ba" into
// "baa" and stops. The searched text must not be empty, since an empty one matches at every
// position and the loop would not end.
void substituir(std::string& s, const std::string& de, const std::string& por) {
  for (std::size_t i = s.find(de); i != std::string::npos; i = s.find(de, i + por.size())) s.replace(i, de.size(), por);
}

// Times of files written by the test change from run to run, and so do file
// identities and the document keys of paths in a fresh temporary folder.
void sem_horarios(Json& j) {
  // Edits the tree in place by recursion; scalars that match no rule fall through both branches
  // unchanged. It works on the parsed value and not on the text because the choice depends on the
  // key and on the type of its value.
  if (j.is_object()) {
    for (auto& [chave, valor] : j.items()) {
      // The type is part of each condition, so only a well-formed value is hidden:
      // {"modified":1712,"size":9} becomes {"modified":"{t}","size":9}, while a null or a text
      // under "modified" stays visible in the record. In the same way a "chave" is masked only at
      // 16 characters, and one of another length shows up as a changed line.
      if ((chave == "modified" || chave == "ts") && valor.is_number()) valor = "{t}";
      else if ((chave == "fileId" || chave == "fileIdAtual") && valor.is_string()) valor = "{id}";
      else if (chave == "chave" && valor.is_string() && valor.get<std::string>().size() == 16) valor = "{chave}";
      else sem_horarios(valor);
    }
  } else if (j.is_array()) {
    // Elements are taken by reference; a copy would leave the varying values of nested objects in
    // the record.
    for (auto& v : j) sem_horarios(v);
  }
}

// Every kind of a tagged error family as the page receives it, each field
// present: a kind no command above happens to give is still recorded, so the
// page's reading of its fields is checked against what the host sends.
template <typename Familia, std::size_t... I>
void cada_tipo(std::vector<std::string>& linhas, const std::string& nome, std::index_sequence<I...>) {
  (linhas.push_back(nome + " -> erro " +
                    framework::json_texto(despacho::json(marcado(Familia(std::in_place_index<I>))))),
   ...);
}

template <typename Familia>
void cada_tipo(std::vector<std::string>& linhas, const std::string& nome) {
  // The index sequence selects the overload above. A family of three alternatives gives the
  // indexes 0, 1 and 2, and so three lines in the order of declaration. Each alternative is built
  // without arguments and must allow that. Adding, removing or reordering alternatives changes the
  // record.
  cada_tipo<Familia>(linhas, nome, std::make_index_sequence<std::variant_size_v<Familia>>{});
}

// This family is one struct with a kind field and not a variant, so its kinds are walked through
// the enumeration's numeric values instead of type indexes.
void cada_tipo_do_editor(std::vector<std::string>& linhas) {
  using T = editor::ErroEditor::Tipo;
  // The loop relies on the kinds being numbered from 0 without gaps and on Outro being the last. A
  // kind declared after Outro would not be recorded.
  for (int i = 0; i <= static_cast<int>(T::Outro); ++i) {
    // The two texts differ so that the record shows which field of the answer each one ends up in.
    const editor::ErroEditor e{static_cast<T>(i), "a", "b"};
    linhas.push_back("editor::ErroEditor -> erro " +
                     framework::json_texto(despacho::json(comandos_do_editor::marcado(e))));
  }
}

// One call to a command, written as a row of the table. Rows leave out the trailing members when
// the defaults serve; a row that needs only another window gives {} for the preparation step.
struct Caso {
  const char* nome;
  // An empty text is not the same as "{}": it makes the call carry no arguments at all.
  std::string args;  // {raiz} and {fora} stand for the test's folders
  // Runs just before the call. What it changes is not undone afterwards, so a later row has to put
  // it back when the change must end.
  std::function<void()> antes = {};
  // Label of the window the call comes from. It is written into the recorded line, because the
  // same command with the same arguments can answer differently to another window.
  std::string rotulo = "main";
};

// Holds the application, folders and fake desktop that the calls of one test share. gtest builds a
// new fixture for each test, so state carries over from row to row but not from test to test.
class Respostas : public chamador::Comandos {
 protected:
  // The base is set up first, since the rest builds on its folder, application and helpers. Files
  // come next, then the reading scope, the states and finally the windows.
  void SetUp() override {
    Comandos::SetUp();
    // The two folders are siblings, so "../fora/segredo.txt" seen from raiz/doc.md leads to a file
    // that really exists. The refusals recorded for it therefore cannot come from a missing file.
    raiz = pasta / "raiz";
    fora = pasta / "fora";
    // The line ends are mixed on purpose of the cases: "um\r\n" is 4 bytes and "dois\n" is 5,
    // which gives the size 9 that the kl_write_file row for this file sends as its base. Changing
    // the content means changing that row too.
    temporario::escrever(raiz + "/a.txt", "um\r\ndois\n");
    temporario::escrever(raiz + "/doc.md", "# doc\n");
    // These are the 8 bytes of the PNG signature and nothing more; there is no picture behind
    // them.
    temporario::escrever(raiz + "/img.png", "\x89PNG\r\n\x1a\n");
    temporario::escrever(raiz + "/run.sh", "#!/bin/sh\n");
    // Two bytes long, as the "size":2 in the kl_write_file rows for this file says. Those rows
    // also carry hashes, so the content and the rows have to change together.
    temporario::escrever(raiz + "/sub/b.txt", "b\n");
    temporario::escrever(fora + "/segredo.txt", "segredo\n");
    // Only raiz is allowed here. The rows that use {fora} count on that folder staying outside the
    // scope.
    permitir({raiz});
    // The states are new objects for each test, registered before any window opens or any command
    // runs.
    app.registrar(std::make_shared<prefs::Estado>());
    app.registrar(std::make_shared<escrita::EstadoEscrita>());
    app.registrar(std::make_shared<janelas::PendingFiles>());
    app.registrar(std::make_shared<janelas::PendingRefusals>());
    app.registrar(std::make_shared<janelas::PendingAction>());
    app.registrar(std::make_shared<janelas::FilaDeLancamento>());
    app.registrar(std::make_shared<janelas::ConteudoDasJanelas>());
    app.registrar([] {
      // No look outlives the test's application.
      auto v = std::make_shared<janelas::VigiasDeCarga>();
      // The delay and the callback are both dropped, so a scheduled look never runs, not even
      // during the test.
      v->agendar = [](std::chrono::milliseconds, std::function<void()>) {};
      return v;
    }());
    app.registrar(std::make_shared<menu::ListasDoMenu>());
    // No editor is installed here, whatever the machine has.
    auto editores = std::make_shared<editor::Estado>();
    // An empty set of sources keeps the recorded editor list the same on each machine.
    editores->fontes = [] { return editor::Fontes{}; };
    // The resources folder is moved into the temporary folder, where the three-line file written
    // below takes the place of an installed one. The lambda keeps a pointer to the fixture and
    // builds the path when it is called.
    editores->pasta_de_recursos = [this] { return std::optional<std::string>(pasta / "instalado"); };
    app.registrar(editores);
    temporario::escrever(pasta / "instalado/recursos/teste-editor.txt", "1\n2\n3\n");
    // No network, and a check that finds one under way and ends at once.
    auto atualizador = std::make_shared<atualizacao::Estado>();
    atualizador->ajustes.rede = false;
    // The fixed answer keeps the update lines from depending on how or where the test program is
    // installed.
    atualizador->ambiente.pode_instalar = [](const atualizacao::Ajustes&) { return false; };
    atualizador->ocupado = true;
    app.registrar(atualizador);
    // Two windows are needed: "main" makes most of the calls, and "w2" serves both as a second
    // caller and as the target of messages between windows.
    app.abrir("main");
    app.abrir("w2");
  }

  // Makes one call and turns its outcome into one line of the record. The left part is taken from
  // the row as written, with {raiz} and {fora} unexpanded, and the right part is the answer after
  // the changing values are masked, so both stay equal from run to run.
  std::string linha(const Caso& caso) {
    std::string args = caso.args;
    // The folder is pasted into JSON text as it is, without escaping. A path with a quote or a
    // backslash would change or break the arguments.
    substituir(args, "{raiz}", raiz);
    substituir(args, "{fora}", fora);
    // The preparation comes after the arguments are expanded and before the call is built, so it
    // can change the application but not the arguments.
    if (caso.antes) caso.antes();
    auto r = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c;
    c.nome = caso.nome;
    // No argument text at all stands for a call that sent raw bytes.
    if (!args.empty()) {
      // Text that cannot be read does not end the case. The reader's error travels in the call, so
      // the record holds what the page would get from the command for it.
      auto lidos = framework::ler_argumentos(args);
      if (auto* v = std::get_if<Json>(&lidos)) c.args = std::move(*v);
      else c.ilegiveis = std::get<framework::ArgumentosIlegiveis>(lidos);
    }
    c.rotulo = caso.rotulo;
    c.app = &app;
    c.resposta = r;
    // A finished line has the form: kl_stat {"path":"{raiz}/a.txt"} @main -> ok, followed by the
    // answer as JSON.
    std::string s = std::string(caso.nome) + " " + caso.args + " @" + caso.rotulo + " -> ";
    // A name the dispatcher does not take becomes a recorded line and not a crash or an early end,
    // so a mistyped name in the table appears in the comparison.
    if (!lib::despachar_comando(c)) return s + "not taken";
    auto res = r->esperar();
    // This keeps a command that never answers apart from one that answers null, which is recorded
    // as an answer.
    if (!res) return s + "no answer";
    Json valor = std::move(res->second);
    // Values are masked by key while the answer is still a tree. The folders are replaced later,
    // in the text, because a path may stand anywhere, even in the middle of an error message.
    sem_horarios(valor);
    std::string texto = framework::json_texto(valor);
    // raiz lies inside this folder, so a path that was {raiz}/a.txt in the arguments reads
    // {pasta}/raiz/a.txt in the answer.
    substituir(texto, pasta.caminho(), "{pasta}");
    substituir(texto, dados.pasta(), "{dados}");
    return s + (res->first ? "ok " : "erro ") + texto;
  }

  std::string raiz, fora;
  // Built from the base's application, which exists before the members of this class and outlives
  // them. Setting its falha to a text makes the rows on opening and revealing record a failure,
  // until a later row clears it.
  falsos::EntregadorFalso desktop{app};
};

// Runs the table in order, then the generic calls for each registered command, then the error
// families, and compares the lines with the record by position. The rows share one application, so
// inserting, removing or moving one can change the answers of those after it.
TEST_F(Respostas, EveryCommandAnswersAsRecorded) {
  // The brackets balance, so the text is well formed; it is the depth of 600 arrays inside one
  // another that makes the arguments unreadable.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // Rows often come in sequences that depend on each other: kl_write_file on sub/b.txt is recorded
  // before and after kl_edit_begin, and again from w2, and a flag set by one preparation is
  // cleared by the next row that needs it cleared.
  const std::vector<Caso> casos = {
      // The bridge's own commands.
      {"kl_log", R"({"level":"info","message":"m"})"},
      {"kl_log", R"({"level":3,"message":"m"})"},
      {"kl_log", R"({"level":"info"})"},
      {"kl_version", "{}"},
      {"kl_build_info", "{}"},
      {"kl_open_external", R"({"url":"mailto:a@b.c"})"},
      {"kl_open_external", R"({"url":["x"]})"},
      {"kl_lookup_dictionary", R"({"termo":"casa"})"},
      {"kl_lookup_dictionary", R"({"termo":null})"},
      {"kl_show_window", "{}"},
      {"kl_get_quit_on_last_close", "{}"},
      {"kl_set_login_minimizado", R"({"valor":true})"},
      {"kl_set_login_minimizado", R"({"valor":"sim"})"},
      {"kl_get_system_prefs", "{}"},
      {"kl_update_state", "{}"},
      {"kl_update_check", "{}"},
      {"kl_update_install", "{}"},
      {"kl_update_restart", "{}"},
      {"kl_update_dismiss", "{}"},
      {"kl_set_edit_enabled", R"({"valor":false})"},
      {"kl_set_edit_enabled", R"({})"},
      {"kl_set_quit_on_last_close", R"({"valor":true})"},
      {"kl_set_dock", R"({"valor":false})"},
      {"kl_set_menubar", R"({"valor":false})"},
      {"kl_set_update_check", R"({"valor":false})"},
      {"kl_set_update_auto", R"({"valor":false})"},
      {"kl_set_update_notify", R"({"valor":1})"},
      // Cases that would touch the user's real autostart folder or open a
      // window are left to their own tests.
      {"kl_set_login", R"({"valor":null})"},
      {"kl_assoc_list", "{}"},
      {"kl_assoc_set", R"({"ext":"md","assumir":true})"},
      {"kl_assoc_set", R"({"ext":"md"})"},
      {"kl_open_prefs_window", R"({"cat":["arquivos"]})"},
      {"kl_open_manual", "{}"},
      {"kl_set_recent_files", R"({"paths":["/r/a.md","/r/b.md"]})"},
      {"kl_set_recent_files", R"({"paths":"/r/a.md"})"},
      {"kl_set_recent_files", R"({"paths":[]})"},
      // Windows.
      {"kl_send_to_window", R"({"label":"w2","paths":["/x"]})"},
      {"kl_send_to_window", R"({"label":"w9","paths":["/x"]})"},
      {"kl_send_to_window", R"({"label":"w2","paths":"/x"})"},
      {"kl_send_to_window", R"({"label":"w2","paths":["/x"]})", [this] { app.falhar_eventos = true; }},
      {"kl_take_pending_files", "{}", [this] { app.falhar_eventos = false; }, "w2"},
      {"kl_take_pending_files", "{}"},
      {"kl_take_pending_action", "{}"},
      {"kl_take_open_refusals", "{}"},
      {"kl_new_window", R"({"paths":[]})"},
      {"kl_new_window", R"({"paths":[1]})"},
      {"kl_new_window", R"({"paths":[]})", [this] { app.falhar_criacao = true; }},
      {"kl_close_window", "{}", {}, "w2"},
      {"kl_close_window", "{}", {}, "w7"},
      {"kl_set_window_contents", R"({"roots":["/r"],"files":["/r/a.md","/b.txt"]})"},
      {"kl_set_window_contents", R"({"roots":[],"files":"/r/a.md"})"},
      {"kl_set_window_contents", R"({"files":[]})"},
      {"kl_set_window_contents", R"({"roots":[],"files":["/r/a.md"],"active":"/r/a.md"})"},
      {"kl_set_window_contents", R"({"roots":[],"files":["/r/a.md"],"active":1})"},
      {"kl_take_reopening", "{}"},
      {"kl_send_to_window", R"({"label":"prefs","paths":["/x"]})", [this] {
         // A third window opens and w2 gets the focus before a message is addressed to "prefs";
         // the next row then records what is waiting for w2. The focus stays until the first
         // kl_window_at row takes it away.
         app.abrir("prefs");
         static_cast<falsos::JanelaFalsa*>(app.janela("w2"))->foco = true;
       }},
      {"kl_take_pending_files", "{}", {}, "w2"},
      {"kl_window_at", R"({"x":10,"y":10})", [this] { static_cast<falsos::JanelaFalsa*>(app.janela("w2"))->foco = false; }},
      {"kl_window_at", R"({"x":"10","y":10})"},
      {"kl_window_at", R"({"x":10})"},
      {"kl_window_at", R"({"x":10.5,"y":10})", [this] {
         // The cast to the fake class gives access to fields that a test may set directly. It
         // requires that w2 can still be found at this point.
         auto* w2 = static_cast<falsos::JanelaFalsa*>(app.janela("w2"));
         w2->visivel_ = true;
         // A frame at 0,0 of 300 by 200 contains the point 10.5,10. The same point is asked twice,
         // first from main and then from w2, whose own frame it is.
         w2->moldura_ = framework::Retangulo{0, 0, 300, 200};
       }},
      {"kl_window_at", R"({"x":10.5,"y":10})", {}, "w2"},
      // Writing state and the close handshake.
      {"kl_set_dirty", R"({"path":"/a.txt","valor":true})"},
      {"kl_set_dirty", R"({"path":"/a.txt","valor":1})"},
      {"kl_set_dirty", R"({"valor":true})"},
      {"kl_close_ack", "{}"},
      {"kl_close_cancelled", "{}"},
      {"kl_close_confirmed", "{}", {}, "w2"},
      {"kl_quit_confirmed", "{}"},
      // Edit permission and saving.
      {"kl_write_file",
       R"({"path":"{raiz}/sub/b.txt","texto":"c\n","base":{"modified":0,"size":2,"hash":"x"},"opcoes":{}})"},
      {"kl_edit_begin", R"({"path":"{raiz}/sub/b.txt","raiz":null})"},
      {"kl_edit_begin", R"({"path":"{fora}/segredo.txt","raiz":null})"},
      {"kl_edit_begin", R"({"path":"{raiz}/falta.txt","raiz":null})"},
      {"kl_edit_begin", R"({"path":1,"raiz":null})"},
      {"kl_edit_begin", R"({"path":"{raiz}/sub/b.txt","raiz":"{raiz}"})", [this] { app.resposta_da_pergunta = true; }},
      {"kl_edit_begin", R"({"path":"{raiz}/sub/b.txt"})", {}, "w2"},
      {"kl_edit_end", R"({"path":"{raiz}/sub/b.txt"})", {}, "w2"},
      {"kl_edit_end", R"({"path":[]})"},
      {"kl_write_file",
       R"({"path":"{raiz}/sub/b.txt","texto":"c\n","base":{"modified":0,"size":2,"hash":"x"},"opcoes":{}})"},
      {"kl_write_file",
       R"({"path":"{raiz}/sub/b.txt","texto":"c\n","base":{"modified":0,"size":2,"hash":"x"},"opcoes":{}})", {}, "w2"},
      {"kl_write_file",
       R"({"path":"{raiz}/sub/b.txt","texto":"c\n","base":[0,2,"0263829989b6fd954f72baaf2fc64bc2e2f01d692d4de72986ea808f6e99813f"],"opcoes":{"sobrescrever":false}})"},
      {"kl_write_file",
       R"({"path":"{raiz}/sub/b.txt","texto":"c\n","base":{"modified":0,"size":2,"hash":"a3a5e715f0cc574a73c3f9bebb6bc24f32ffd5b67b387244c2c909da779a1478"},"opcoes":{}})"},
      {"kl_write_file", R"({"path":"{raiz}/a.txt","texto":"um\n","base":{"modified":0,"size":9,"hash":"706bc69757f723ec105dfd983eb14412002a96e3afae6b29e19f0142cd90d133"},"opcoes":{}})"},
      {"kl_write_file",
       R"({"path":"{raiz}/falta.txt","texto":"c","base":{"modified":0,"size":0,"hash":""},"opcoes":{"recriar":{"encoding":"UTF-8","eol":"lf"}}})"},
      {"kl_write_file", R"({"path":"{fora}/segredo.txt","texto":"c","base":{"modified":0,"size":0,"hash":""},"opcoes":{}})"},
      {"kl_write_file", R"({"path":"{raiz}/sub/b.txt","texto":"c","base":{"modified":0,"size":-1,"hash":""},"opcoes":{}})"},
      {"kl_write_file", R"({"path":"{raiz}/sub/b.txt","texto":"c","base":{"modified":0,"size":2},"opcoes":{}})"},
      {"kl_write_file",
       R"({"path":"{raiz}/sub/b.txt","texto":"c","base":{"modified":0,"size":2,"hash":""},"opcoes":{"recriar":{"encoding":"UTF-8","eol":"x"}}})"},
      // Drafts, the diff and save-as.
      {"kl_draft_save", R"({"path":"{raiz}/sub/b.txt","texto":"d\n","base_hash":"","descartado":false})"},
      {"kl_draft_save", R"({"path":"{raiz}/sub/b.txt","texto":"d\n","base_hash":"","descartado":false})", {}, "w2"},
      {"kl_draft_save", R"({"path":"{raiz}/a.txt","texto":"d\n","base_hash":"","descartado":false})"},
      {"kl_draft_save", R"({"path":"{fora}/segredo.txt","texto":"d","base_hash":"","descartado":false})"},
      {"kl_draft_save", R"({"path":"{raiz}/sub/b.txt","texto":"d","base_hash":""})"},
      {"kl_draft_get", R"({"path":"{raiz}/sub/b.txt"})"},
      {"kl_draft_get", R"({"path":"{raiz}/a.txt"})"},
      {"kl_draft_get", R"({"path":"{fora}/segredo.txt"})"},
      {"kl_draft_get", R"({"path":1})"},
      {"kl_draft_discard", R"({"path":"{raiz}/sub/b.txt"})"},
      {"kl_draft_discard", R"({"path":"{fora}/segredo.txt"})"},
      {"kl_draft_discard", R"({})"},
      {"kl_diff", R"({"path":"{raiz}/a.txt","texto":"um\ndois\n"})"},
      {"kl_diff", R"({"path":"{raiz}/a.txt","texto":"um\n"})"},
      {"kl_diff", R"({"path":"{raiz}/falta.txt","texto":""})"},
      {"kl_diff", R"({"path":"{fora}/segredo.txt","texto":""})"},
      {"kl_diff", R"({"path":"{raiz}/a.txt"})"},
      {"kl_write_file_as", R"({"texto":"n\n","nome_sugerido":"n.txt","encoding":"UTF-8","bom":false,"eol":"lf"})"},
      {"kl_write_file_as", R"({"texto":"n\n","nome_sugerido":"n.txt","encoding":"UTF-8","bom":false,"eol":"lf"})",
       [this] { app.resposta_do_destino = raiz + "/novo.txt"; }},
      {"kl_write_file_as", R"({"texto":"n\n","nome_sugerido":"n.txt","encoding":"UTF-8","bom":false,"eol":"lf"})", {},
       "w2"},
      {"kl_write_file_as", R"({"texto":"n","nome_sugerido":"n.txt","encoding":"x","bom":false,"eol":"lf"})"},
      {"kl_write_file_as", R"({"texto":"n","nome_sugerido":"n.txt","encoding":"UTF-8","bom":false,"eol":"nl"})"},
      // Reading scope.
      {"kl_read_file", R"({"path":"{raiz}/a.txt"})"},
      {"kl_read_file", R"({"path":"{fora}/segredo.txt"})"},
      {"kl_read_file", R"({"path":"{raiz}/falta.txt"})"},
      {"kl_read_file", R"({"path":"{raiz}/sub"})"},
      {"kl_read_file", R"({"path":7})"},
      {"kl_stat", R"({"path":"{raiz}/a.txt"})"},
      {"kl_stat", R"({"path":"{fora}/segredo.txt"})"},
      {"kl_stat", R"({"path":"{raiz}/falta.txt"})"},
      {"kl_stat", "{}"},
      {"kl_are_dirs", R"({"paths":["{raiz}/sub","{raiz}/a.txt","{fora}","{raiz}/falta"]})"},
      {"kl_are_dirs", R"({"paths":[true]})"},
      {"kl_read_dir", R"({"path":"{raiz}/sub"})"},
      {"kl_read_dir", R"({"path":"{fora}"})"},
      {"kl_read_dir", R"({"path":"{raiz}/falta"})"},
      {"kl_read_dir", R"({"path":"{raiz}/a.txt"})"},
      {"kl_read_dir", R"({"path":null})"},
      {"kl_search_names", R"({"roots":["{raiz}"],"term":"b","blocked":[],"cap":10})"},
      {"kl_search_names", R"({"roots":["{fora}"],"term":"s","blocked":[],"cap":10})"},
      {"kl_search_names", R"({"roots":["{raiz}"],"term":"b","blocked":[],"cap":-1})"},
      {"kl_search_names", R"({"roots":["{raiz}"],"term":"b","blocked":[],"cap":1.5})"},
      {"kl_pick_files", R"({"blocked":[]})",
       [this] { app.resposta_da_escolha = std::vector<std::string>{raiz + "/a.txt"}; }},
      {"kl_pick_files", R"({"blocked":[]})", [this] { app.resposta_da_escolha = std::nullopt; }},
      {"kl_pick_files", "{}"},
      {"kl_pick_folder", R"({"inicial":null})",
       [this] { app.resposta_da_escolha = std::vector<std::string>{raiz + "/sub"}; }},
      {"kl_pick_folder", R"({})", [this] { app.resposta_da_escolha = std::nullopt; }},
      {"kl_pick_folder", R"({"inicial":3})"},
      // Links.
      {"kl_read_linked_file", R"({"base":"{raiz}/doc.md","src":"a.txt"})"},
      {"kl_read_linked_file", R"({"base":"{raiz}/doc.md","src":"../fora/segredo.txt"})"},
      {"kl_read_linked_file", R"({"base":"{raiz}/doc.md","src":"falta.txt"})"},
      {"kl_read_linked_file", R"({"base":"{raiz}/doc.md"})"},
      {"kl_read_image", R"({"base":"{raiz}/doc.md","src":"img.png"})"},
      {"kl_read_image", R"({"base":"{raiz}/doc.md","src":"../fora/segredo.txt"})"},
      {"kl_read_image", R"({"base":"{raiz}/doc.md","src":"falta.png"})"},
      {"kl_read_image", R"({"base":1,"src":"img.png"})"},
      {"kl_open_with_system", R"({"base":"{raiz}/doc.md","src":"a.txt"})"},
      {"kl_open_with_system", R"({"base":"{raiz}/doc.md","src":"run.sh"})"},
      {"kl_open_with_system", R"({"base":"{raiz}/doc.md","src":"../fora/segredo.txt"})"},
      {"kl_open_with_system", R"({"base":"{raiz}/doc.md","src":"a.txt"})",
       [this] { desktop.falha = "sem aplicativo"; }},
      {"kl_open_with_system", R"({"src":"a.txt"})", [this] { desktop.falha = std::nullopt; }},
      {"kl_open_current_with_system", R"({"path":"{raiz}/a.txt"})"},
      {"kl_open_current_with_system", R"({"path":"{fora}/segredo.txt"})"},
      {"kl_open_current_with_system", R"({"path":"{raiz}/falta.txt"})"},
      {"kl_open_current_with_system", R"({"path":"{raiz}/run.sh"})"},
      {"kl_open_current_with_system", R"({"path":"{raiz}/a.txt"})", [this] { desktop.falha = "sem aplicativo"; }},
      {"kl_open_current_with_system", "[]", [this] { desktop.falha = std::nullopt; }},
      {"kl_reveal_path", R"({"path":"{raiz}/a.txt"})"},
      {"kl_reveal_path", R"({"path":"{fora}/segredo.txt"})"},
      {"kl_reveal_path", R"({"path":"{raiz}/a.txt"})", [this] { desktop.falha = "sem gerenciador"; }},
      {"kl_reveal_path", R"({"path":false})", [this] { desktop.falha = std::nullopt; }},
      // Marks.
      {"kl_marks_get", R"({"path":"{raiz}/a.txt"})"},
      {"kl_marks_get", R"({"path":"{fora}/segredo.txt"})"},
      {"kl_marks_get", R"({"path":3})"},
      {"kl_marks_save",
       R"({"path":"{raiz}/a.txt","doc":{"schema":1,"path":"{raiz}/a.txt","fileId":null,"docHash":"h","marks":[{"id":"m","created":"c","updated":"u","anchor":{"line":1,"endLine":1,"exact":["um"],"lineHashes":["x"]},"note":"n"}]}})"},
      {"kl_marks_save", R"({"path":"{raiz}/a.txt","doc":{"schema":2,"path":"{raiz}/a.txt","docHash":"h","marks":[]}})"},
      {"kl_marks_save", R"({"path":"{raiz}/a.txt","doc":{"schema":1,"path":"{raiz}/doc.md","docHash":"h","marks":[]}})"},
      {"kl_marks_save", R"({"path":"{fora}/segredo.txt","doc":{"schema":1,"path":"{fora}/segredo.txt","docHash":"h","marks":[]}})"},
      {"kl_marks_save", R"({"path":"{raiz}/a.txt","doc":{"schema":1,"path":"{raiz}/a.txt","docHash":"h"}})"},
      {"kl_marks_save", R"({"path":"{raiz}/a.txt","doc":[1,"{raiz}/a.txt",null,"h",[],[],"",false,null,null,0]})"},
      {"kl_marks_save", R"({"path":"{raiz}/a.txt","doc":{"schema":-1,"path":"{raiz}/a.txt","docHash":"h","marks":[]}})"},
      {"kl_marks_adopt", R"({"de":"{raiz}/velho.txt","para":"{raiz}/a.txt"})"},
      {"kl_marks_adopt", R"({"de":"{raiz}/a.txt","para":"{fora}/segredo.txt"})"},
      {"kl_marks_adopt", R"({"de":"{raiz}/a.txt"})"},
      {"kl_marks_clear_all", "{}", [this] { app.resposta_da_pergunta = false; }},
      {"kl_marks_patch", R"({"path":"{raiz}/a.txt","sugestoes":[{"line":2,"endLine":2,"suggestion":"x","exact":["dois"]},[1,1,"y"]]})"},
      {"kl_marks_patch", R"({"path":"{fora}/segredo.txt","sugestoes":[]})"},
      {"kl_marks_patch", R"({"path":"{raiz}/a.txt","sugestoes":[{"line":1.5,"endLine":2,"suggestion":"x"}]})"},
      {"kl_marks_patch", R"({"path":"{raiz}/falta.txt","sugestoes":[]})"},
      {"kl_marks_patch_save", R"({"path":"{raiz}/a.txt","sugestoes":[[2,2,"x",["dois"]]],"nome_sugerido":"a.txt.patch"})",
       [this] { app.resposta_do_destino = raiz + "/sub/a.patch"; }},
      {"kl_marks_patch_save", R"({"path":"{raiz}/a.txt","sugestoes":[[2,2,"x",["dois"]]],"nome_sugerido":"a.txt.patch"})",
       [this] { app.resposta_do_destino = std::nullopt; }},
      {"kl_marks_patch_save", R"({"path":"{raiz}/a.txt","sugestoes":[[2,2,"x",["outra"]]],"nome_sugerido":"a"})"},
      {"kl_marks_patch_save", R"({"path":"{raiz}/a.txt","sugestoes":[]})"},
      // Printing.
      {"kl_print", R"({"cabecalho":{"nome":"a.md"}})"},
      {"kl_print", R"({"cabecalho":["a.md","/r/a.md"],"pagina":{"margem":7.5,"papel":"letter","orientacao":"landscape"}})"},
      {"kl_print", R"({"cabecalho":{"nome":null}})"},
      {"kl_print", R"({"cabecalho":{},"pagina":{"papel":"A5"}})"},
      // External editors.
      {"kl_editor_list", R"({"atualizar":false})"},
      {"kl_editor_list", R"({"atualizar":"sim"})"},
      {"kl_open_in_editor", R"({"path":"{fora}/segredo.txt","linha":1,"com":null,"raiz":null})"},
      {"kl_open_in_editor", R"({"path":"{raiz}/falta.txt","linha":1,"com":null,"raiz":null})"},
      {"kl_open_in_editor", R"({"path":"{raiz}/a.txt","linha":1})"},
      {"kl_open_in_editor", R"({"path":"{raiz}/a.txt","linha":1,"com":"x","raiz":null})"},
      {"kl_open_in_editor", R"({"path":"{raiz}/a.txt","linha":-1})"},
      {"kl_editor_test", "{}"},
      {"kl_editor_choose", "{}", [this] { app.resposta_da_escolha = std::nullopt; }},
      {"kl_editor_choose", "{}", [this] { app.resposta_da_escolha = std::vector<std::string>{raiz + "/a.txt"}; }},
      {"kl_set_editor_prefs", R"({"editor_id":"x","editor_perguntar":false,"abrir_projeto":false})"},
      {"kl_set_editor_prefs", R"({"editor_id":null,"editor_perguntar":false,"abrir_projeto":false})"},
      {"kl_set_editor_prefs", R"({"editor_id":null,"abrir_projeto":false})"},
      // The window already shows a chooser: each command that would open one
      // is refused.
      {"kl_pick_files", R"({"blocked":[]})", [this] { app.seletor_ja_aberto = true; }},
      {"kl_pick_folder", R"({"inicial":"{raiz}"})"},
      {"kl_write_file_as", R"({"texto":"n\n","nome_sugerido":"n.txt","encoding":"UTF-8","bom":false,"eol":"lf"})"},
      {"kl_marks_patch_save", R"({"path":"{raiz}/a.txt","sugestoes":[[2,2,"x",["dois"]]],"nome_sugerido":"a.txt.patch"})"},
      {"kl_editor_choose", "{}"},
  };

  // The order of this list is the order of the record: the table, three lines for each registered
  // command, then the kinds of each error family.
  std::vector<std::string> linhas;
  // Names that have at least one row. The loop over the registered commands checks itself against
  // this set.
  std::set<std::string> cobertos;
  for (const Caso& caso : casos) {
    linhas.push_back(linha(caso));
    cobertos.insert(caso.nome);
  }
  // The last rows leave this flag on. It has to be off before the commands are called again, or it
  // would still be in force for the generic lines.
  app.seletor_ja_aberto = false;
  // Every command, whatever its form: arguments that cannot be read, a bytes
  // payload, and the error of a blocking part that died.
  for (const despacho::Comando& c : registrados()) {
    const std::string nome(c.nome);
    // An expectation and not an assertion, so one run names all the commands without rows.
    EXPECT_TRUE(cobertos.count(nome)) << nome << " has no recorded cases";
    // The row type holds a plain C string, so the data behind the command's name must end in a
    // null character, as a string literal does.
    linhas.push_back(linha({c.nome.data(), "{\"x\":" + deep + "}"}));
    linhas.push_back(linha({c.nome.data(), ""}));
    // Nothing is run for this line. The error is built from the command's own error form, so even
    // commands that no row interrupts are recorded.
    linhas.push_back(nome + " interrompido -> erro " + framework::json_texto(erro_de_interrupcao_de(c)));
  }
  cada_tipo<escrita::ErroEscrita>(linhas, "escrita::ErroEscrita");
  cada_tipo<marcas::ErroMarcas>(linhas, "marcas::ErroMarcas");
  cada_tipo_do_editor(linhas);
  // In the unreadable-arguments lines the argument text is long: only its
  // start is kept.
  for (std::string& l : linhas) substituir(l, deep, "[…]");

  std::string atual;
  // Each line ends in a line feed, and reading back splits on the same character. A real line
  // break inside a line would count as two; the \n in the rows is harmless because raw strings
  // keep it as a backslash and a letter.
  for (const std::string& l : linhas) atual += l + "\n";
  // Being set is enough, even to an empty value. The skip leaves the test body here, so a run that
  // rewrites the record does not compare it with itself and is reported as skipped, not passed.
  if (std::getenv("KELVARO_REGRAVAR")) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement. Binary
    // mode keeps line ends the same on each platform.
    std::ofstream(gravado(), std::ios::binary) << atual;
    GTEST_SKIP() << "rewrote " << gravado();
  }
  std::ifstream f(gravado(), std::ios::binary);
  ASSERT_TRUE(f) << "missing " << gravado();
  std::stringstream esperado;
  // Copying an empty file puts this stream in a failed state. The loop below then reads no lines,
  // and the size check reports the difference.
  esperado << f.rdbuf();
  std::vector<std::string> esperadas;
  for (std::string l; std::getline(esperado, l);) esperadas.push_back(l);
  // Must stop the test, because the loop below uses one index for both lists. When lines were
  // added or removed, only the two counts are shown here, and rewriting the record gives the
  // detail.
  ASSERT_EQ(linhas.size(), esperadas.size());
  // Continues after a difference, so one run shows all the changed lines.
  for (std::size_t i = 0; i < linhas.size(); ++i) EXPECT_EQ(linhas[i], esperadas[i]);
}

// The UTF-8 question is asked before the user picks a name: a refusal after
// the dialog would make them pick it again for the retry.
TEST_F(Respostas, SaveToAsksAboutAnUnmappableCharacterBeforeTheDialog) {
  ligar_edicao();
  // The destination is ready before the first attempt. If the dialog were reached, a name would be
  // available at once, so the checks for no dialog and no file have something to catch.
  app.resposta_do_destino = raiz + "/novo.txt";
  // The text has two characters outside ASCII. The bytes C3 A9 are an e with acute accent, which
  // windows-1252 can hold; E6 97 A5 is a Japanese character, which it cannot, and that one alone
  // causes the refusal.
  const std::string texto = "caf\xC3\xA9 \xE6\x97\xA5\n";
  auto r = escrita::salvar_como(app, "main", texto, "a.txt", "windows-1252", false, escrita::FimDeLinha::lf);
  auto* erro = std::get_if<escrita::ErroEscrita>(&r);
  // Has to stop on failure, since the pointer is dereferenced on the next line.
  ASSERT_NE(erro, nullptr);
  EXPECT_TRUE(std::holds_alternative<escrita::CaractereSemMapa>(*erro)) << escrita::depuracao(*erro);
  // The fake application lists the destinations it was asked for, so an empty list shows that no
  // dialog was opened.
  EXPECT_TRUE(app.destinos.empty());
  EXPECT_FALSE(std::filesystem::exists(raiz + "/novo.txt"));

  // The retry differs only in the encoding, which is what the page would send once the user agrees
  // to UTF-8.
  r = escrita::salvar_como(app, "main", texto, "a.txt", "UTF-8", false, escrita::FimDeLinha::lf);
  // This holds for an empty optional too, so it does not yet prove that anything was saved. The
  // reading of the file below does.
  ASSERT_TRUE(std::holds_alternative<std::optional<escrita::ResultadoSalvarComo>>(r));
  // Counts the dialogs of both attempts together: none for the refusal and one for the retry.
  EXPECT_EQ(app.destinos.size(), 1u);
  std::ifstream f(raiz + "/novo.txt", std::ios::binary);
  // Compares raw bytes, so a byte order mark or a converted line end would also fail here.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), texto);
}

}  // namespace
