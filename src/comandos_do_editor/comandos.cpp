/*
 * Answers the page's editor commands: listing editors, opening a file at a line, a trial launch,
 * picking a program and storing the choice. The two launching commands end in abrir, which
 * resolves the editor, obtains the project folder, plans and starts. Editor state and preferences
 * belong to the App and are fetched from it during the call. Failures leave as marked errors or as
 * plain text, matching the TipoDeErro each command is registered with.
 */
#include "comandos_do_editor/comandos.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "alcance/cerca.hpp"
#include "alcance/raizes.hpp"
#include "editor/descoberta.hpp"
#include "editor/identificar.hpp"
#include "editor/lancamento.hpp"
#include "editor/textos.hpp"
#include "framework/textos.hpp"
#include "escrita/permissao.hpp"
#include "links/entrega.hpp"
#include "menu/menu.hpp"
#include "platform/caminhos.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"
#include "prefs/prefs.hpp"

namespace comandos_do_editor {

namespace {

using despacho::Argumentos;
using despacho::falha;
using despacho::Forma;
using despacho::Resultado;
using despacho::sucesso;
using despacho::TipoDeErro;
using editor::ErroEditor;
using framework::Json;

constexpr std::string_view EVENTO = "kl://editor-changed";

Resultado recusar(const ErroEditor& e) { return falha(marcado(e)); }


editor::Estado& estado(const framework::Chamada& c) { return c.app->exigir<editor::Estado>(); }

// A failed rebuild is only logged: the callers have already changed their state, and their command
// still succeeds.
void remontar_menu(framework::App& app) {
  if (auto feito = menu::remontar(app); !feito.ok())
    platform::log_linha("[editor] menu não remontado: " + feito.erro());
}

// Resolves the editor for this launch, plans it for `arquivo` and starts it.
Resultado abrir(const framework::Chamada& c, const std::optional<std::string>& com, const std::string& arquivo,
                std::uint32_t linha, const std::function<std::variant<std::optional<std::string>, ErroEditor>()>& raiz) {
  const prefs::Prefs p = prefs::ler(c.app->exigir<prefs::Estado>());
  auto resolvido = editor::resolver_editor(estado(c), p.editor, com);
  if (auto* e = std::get_if<ErroEditor>(&resolvido)) return recusar(*e);
  // The project folder is worked out only once an editor is resolved, so with both wrong the page
  // hears about the editor.
  auto projeto = raiz();
  if (auto* e = std::get_if<ErroEditor>(&projeto)) return recusar(*e);
  auto plano = editor::plano_de_lancamento(std::get<editor::EditorEscolhido>(resolvido), arquivo, linha,
                                           std::get<std::optional<std::string>>(projeto),
                                           estado(c).fontes().pastas_gravaveis);
  if (auto e = editor::lancar(std::move(plano))) return recusar(*e);
  return sucesso();
}

Resultado kl_editor_list(const framework::Chamada& c, const Argumentos& a) {
  const bool atualizar = a.booleano("atualizar");
  const auto lista = editor::detectar_editores(estado(c), atualizar);
  // The menu is rebuilt only when this reports a change, so repeated listings with the same result
  // leave it alone.
  if (editor::trocar_lista_do_menu(estado(c), lista)) {
    menu::Lista& nomes = c.app->exigir<menu::ListasDoMenu>().editores;
    {
      // The inner block releases the lock before remontar_menu runs, so a rebuild that reads these
      // names can take it itself.
      std::lock_guard lk(nomes.trava);
      nomes.itens.clear();
      for (const auto& d : lista) nomes.itens.push_back(d.nome);
    }
    remontar_menu(*c.app);
  }
  // Only a requested refresh is announced. A page that reacts to the event by listing with
  // atualizar false therefore does not set off another event.
  if (atualizar) c.app->emitir(EVENTO, nullptr);
  Json r = Json::array();
  for (const auto& d : lista) r.push_back(editor::json_do_detectado(d));
  return sucesso(std::move(r));
}

Resultado kl_open_in_editor(const framework::Chamada& c, const Argumentos& a) {
  const std::string caminho = a.texto("path");
  const std::uint32_t linha = a.numero_de_linha("linha");
  const auto com = a.texto_opcional("com");
  const auto raiz = a.texto_opcional("raiz");
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(*c.app);
  // The editor gets the canonical path the fence judged: resolving the text
  // again would follow whatever a link on the way points at by then.
  alcance::NaCerca na_cerca = alcance::abrir_na_cerca(caminho, raizes);
  if (std::holds_alternative<alcance::Recusado>(na_cerca)) return recusar(ErroEditor::fora_da_cerca());
  const auto* aberto = std::get_if<alcance::Aberto>(&na_cerca);
  // Any outcome other than a refusal or an opened file is reported as a file that is gone.
  if (!aberto) return recusar(ErroEditor::arquivo_sumiu(caminho));
  const std::string real = aberto->canonico;
  const auto entregue = links::caminho_entregavel(real);
  // The error quotes the path the page sent, not the resolved one.
  if (!entregue) return recusar(ErroEditor::caminho_intransmissivel(caminho));
  // The preference is consulted last, so a bad root is an error even when abrir_projeto is off; a
  // good root is then simply dropped. The captures by reference hold because abrir calls this
  // before it returns.
  return abrir(c, com, *entregue, linha, [&]() -> std::variant<std::optional<std::string>, ErroEditor> {
    if (!raiz) return std::nullopt;
    if (!escrita::raiz_do_front_aceita(real, *raiz, raizes)) return ErroEditor::raiz_invalida();
    const auto pasta = links::caminho_entregavel(alcance::normalizar(*raiz, raizes));
    if (!pasta) return ErroEditor::caminho_intransmissivel(*raiz);
    if (!prefs::ler(c.app->exigir<prefs::Estado>()).abrir_projeto) return std::nullopt;
    return pasta;
  });
}

Resultado kl_editor_test(const framework::Chamada& c, const Argumentos&) {
  // A function set in the editor state takes precedence over this file's own lookup.
  const auto pasta = estado(c).pasta_de_recursos ? estado(c).pasta_de_recursos() : pasta_de_recursos();
  if (!pasta) return recusar(ErroEditor::outro(std::string(std::string_view(editor::SEM_PASTA_DE_RECURSOS))));
  const std::string amostra = platform::juntar_caminho(platform::juntar_caminho(*pasta, "recursos"), "teste-editor.txt");
  const auto real = editor::canonico(amostra);
  if (!real) return recusar(ErroEditor::arquivo_sumiu(platform::texto_do_caminho(amostra)));
  return abrir(c, std::nullopt, *real, 3, [] { return std::optional<std::string>{}; });
}

Resultado kl_editor_choose(const framework::Chamada& c, const Argumentos&) {
  framework::Escolha e;
  e.titulo = std::string(std::string_view(editor::TITULO_DO_SELETOR));
  e.janela = c.rotulo;
  const auto resposta = c.app->escolher(e);
  if (std::holds_alternative<framework::SeletorJaAberto>(resposta))
    return recusar(ErroEditor::outro(std::string(std::string_view(framework::SELETOR_JA_ABERTO))));
  // Index 0 is the optional list of paths. std::get would throw on another alternative, so the
  // already-open case has to be handled first.
  const auto& escolha = std::get<0>(resposta);
  // Closing the picker without a choice is a success that carries no editor, so the page must tell
  // it apart from a success with one.
  if (!escolha) return sucesso();
  if (escolha->empty() || escolha->front().empty())
    return recusar(ErroEditor::outro(std::string(std::string_view(editor::ESCOLHA_NAO_E_CAMINHO))));
  const std::string& escolhido = escolha->front();
  const auto real = editor::canonico(escolhido);
  if (!real) return recusar(ErroEditor::nao_encontrado(platform::texto_do_caminho(escolhido)));
  // One copy of the sources serves both checks below, so they judge the program against the same
  // data.
  const editor::Fontes fontes = estado(c).fontes();
  auto r = editor::validar_programa(*real, fontes.pastas_gravaveis);
  if (auto* erro = std::get_if<ErroEditor>(&r)) return recusar(*erro);
  const auto& registro = std::get<editor::EditorEscolhido>(r);
  if (auto erro = editor::recusar_programa_de_terminal(registro.caminho, fontes)) return recusar(*erro);
  // Reached only after both checks pass. The preferences are not touched here; in this file only
  // kl_set_editor_prefs writes the editor into them.
  editor::lembrar_escolhido(estado(c), registro);
  // The id and path come from a file name, which may hold a line break; escaping keeps the entry
  // on one log line.
  platform::log_linha(platform::escapar_controles("[editor] escolhido " + registro.id + " (" +
                                                  std::string(editor::nome_descritivo(registro.familia)) + ") → " +
                                                  registro.caminho));
  return sucesso(prefs::json_do_editor(registro));
}

// Replaces all three editor preferences together. Both booleans are required and are read before
// any state changes, so a malformed call throws and leaves everything as it was.
Resultado kl_set_editor_prefs(const framework::Chamada& c, const Argumentos& a) {
  const auto id = a.texto_opcional("editor_id");
  const bool perguntar = a.booleano("editor_perguntar");
  const bool projeto = a.booleano("abrir_projeto");
  prefs::Estado& p = c.app->exigir<prefs::Estado>();
  // Stays empty when editor_id is absent or null, and the assignment below then clears the stored
  // editor.
  std::optional<editor::EditorEscolhido> novo;
  if (id) {
    auto achado = editor::procurar_editor(estado(c), *id, prefs::ler(p).editor);
    if (std::holds_alternative<ErroEditor>(achado)) return falha(editor::EDITOR_DESCONHECIDO.com({*id}));
    novo = std::get<editor::EditorEscolhido>(std::move(achado));
    // This command answers errors as text, so only the first field of the editor error is passed
    // on.
    if (auto erro = editor::recusar_extensao(novo->caminho)) return falha(erro->a);
  }
  // One alterar call for the three fields, so they are stored together. If it fails, neither the
  // menu nor the event runs, and nobody is told of values that were not saved.
  auto alterado = prefs::alterar(p, [&](prefs::Prefs& x) {
    x.editor = novo;
    x.editor_perguntar = perguntar;
    x.abrir_projeto = projeto;
  });
  if (!alterado.ok()) return falha(alterado.erro());
  remontar_menu(*c.app);
  c.app->emitir(EVENTO, nullptr);
  return sucesso();
}

}  // namespace

despacho::ErroMarcado marcado(const ErroEditor& e) {
  despacho::ErroMarcado m{std::string(editor::nome_do_tipo(e.tipo)), {}};
  const auto campos = editor::campos_do_tipo(e.tipo);
  // The type's field names are matched by position with the error's values, a then b. An empty
  // name means the type does not use that slot, so it is left out of the answer.
  if (!campos[0].empty()) m.campos.emplace_back(campos[0], e.a);
  if (!campos[1].empty()) m.campos.emplace_back(campos[1], e.b);
  return m;
}

std::optional<std::string> pasta_de_recursos() {
  std::error_code ec;
  // The link names the running executable, so the result does not depend on the working directory
  // or on how the program was started.
  const auto programa = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  const auto pasta = programa.parent_path();
  struct stat st {};
  if (::stat((pasta / "recursos").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return pasta.string();
  // For a program at /usr/bin/kelvaro this gives /usr/lib/kelvaro. The folder is returned without
  // checking that it exists, so callers must cope with a missing one.
  return (pasta.parent_path() / "lib" / "kelvaro").string();
}

const std::vector<despacho::Comando>& comandos() {
  static const std::vector<despacho::Comando> v = {
      {"kl_editor_list", Forma::Bloqueante, TipoDeErro::Texto, kl_editor_list},
      {"kl_open_in_editor", Forma::Bloqueante, TipoDeErro::Editor, kl_open_in_editor},
      {"kl_editor_test", Forma::Bloqueante, TipoDeErro::Editor, kl_editor_test},
      {"kl_editor_choose", Forma::Bloqueante, TipoDeErro::Editor, kl_editor_choose},
      {"kl_set_editor_prefs", Forma::Bloqueante, TipoDeErro::Texto, kl_set_editor_prefs},
  };
  return v;
}

}  // namespace comandos_do_editor
