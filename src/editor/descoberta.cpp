/*
 * Finds the text editors installed on the machine and answers which one an id stands for. Four
 * scans, over registry keys, program folders, product keys and desktop entries, append candidates
 * to one list, which is then stripped of duplicate ids, given shortened names and sorted. Because
 * the first candidate of an id wins, the order of the scans and of the folders inside them is a
 * priority. The result is cached in the shared Estado, where the detected list, the user's chosen
 * editors and the menu's list each have a lock of their own.
 */
#include "editor/descoberta.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>

#include "editor/identificar.hpp"
#include "editor/textos.hpp"
#include "platform/caminho.hpp"
#include "platform/caminhos.hpp"
#include "platform/log.hpp"
#include "platform/pasta_pessoal.hpp"
#include "platform/texto_do_caminho.hpp"

namespace editor {

namespace {

using platform::RaizDoRegistro;

constexpr std::string_view APP_PATHS = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr std::string_view UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// 64-bit Windows keeps the machine-wide keys of 32-bit programs in this separate branch, so both
// branches have to be read.
constexpr std::string_view UNINSTALL_32 = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view JETBRAINS = "Software\\JetBrains";
constexpr std::string_view NOTEPAD = "Software\\Notepad++";
constexpr std::string_view NOTEPAD_32 = "Software\\WOW6432Node\\Notepad++";

// Strips every quote at both ends, not just one pair; quotes inside the text stay. A value of
// quotes alone becomes empty.
std::string sem_aspas(std::string s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == '"') ++i;
  s.erase(0, i);
  while (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

std::string sub(std::string_view chave, std::string_view nome) {
  std::string s(chave);
  s += '\\';
  s += nome;
  return s;
}

// The folder above a program path; nothing for a root or a bare name.
std::optional<std::string> pasta_acima(std::string_view caminho) {
  while (caminho.size() > 1 && caminho.ends_with('/')) caminho.remove_suffix(1);
  // Trailing slashes are already gone, so "/opt/x/" gives "/opt", "/x" gives "/", and "x" or "/"
  // gives nothing.
  const auto p = caminho.rfind('/');
  if (p == std::string_view::npos || caminho == "/") return std::nullopt;
  return p == 0 ? std::string("/") : std::string(caminho.substr(0, p));
}

// Touches only A to Z, whatever the locale, so the bytes of a UTF-8 sequence pass through
// unchanged.
std::string minusculas_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Collects each run of digits as a number and treats everything else as a separator: "2023.3.1"
// gives {2023, 3, 1}. A name without digits gives an empty list.
std::vector<std::uint64_t> numeros_de_versao_jetbrains(std::string_view nome) {
  std::vector<std::uint64_t> r;
  std::size_t i = 0;
  while (i < nome.size()) {
    if (nome[i] < '0' || nome[i] > '9') {
      ++i;
      continue;
    }
    std::uint64_t n = 0;
    bool cabe = true;
    for (; i < nome.size() && nome[i] >= '0' && nome[i] <= '9'; ++i) {
      const unsigned d = static_cast<unsigned>(nome[i] - '0');
      // Tests before multiplying, since n * 10 + d would wrap. The loop still consumes the
      // remaining digits, so the tail of an oversized number is not mistaken for a new one; the
      // whole run is then dropped.
      if (n > (UINT64_MAX - d) / 10) cabe = false;
      n = n * 10 + d;
    }
    if (cabe) r.push_back(n);
  }
  return r;
}

void varrer_registro(const Fontes& f, std::vector<EditorDetectado>& achados) {
  // f.registro is dereferenced without a test, so the caller must supply a registry.
  const platform::Registro& reg = *f.registro;
  const auto& grav = f.pastas_gravaveis;
  const auto por = [&](std::optional<EditorDetectado> d) {
    if (d) achados.push_back(std::move(*d));
  };
  // The current user's keys come first, so a per-user install wins over a machine-wide one with
  // the same id.
  for (RaizDoRegistro raiz : {RaizDoRegistro::UsuarioAtual, RaizDoRegistro::Maquina}) {
    for (const std::string& n : reg.listar_subchaves(raiz, APP_PATHS)) {
      const auto valor = reg.ler_texto(raiz, sub(APP_PATHS, n), "");
      if (!valor) continue;
      const std::string programa = sem_aspas(*valor);
      const auto pasta = pasta_acima(programa);
      if (!pasta) continue;
      if (minusculas_ascii(n) == "notepad++.exe") por(identificar_notepad_plus_plus(*pasta, grav));
      else por(identificar_vs_code(*pasta, programa, grav));
    }
  }
  // Uninstall keys give only an install folder, so the identification below gets no program path.
  const std::pair<RaizDoRegistro, std::string_view> desinstalar[] = {
      {RaizDoRegistro::UsuarioAtual, UNINSTALL}, {RaizDoRegistro::Maquina, UNINSTALL},
      {RaizDoRegistro::Maquina, UNINSTALL_32}};
  for (const auto& [raiz, chave] : desinstalar) {
    for (const std::string& n : reg.listar_subchaves(raiz, chave)) {
      const auto valor = reg.ler_texto(raiz, sub(chave, n), "InstallLocation");
      if (valor) por(identificar_vs_code(sem_aspas(*valor), std::nullopt, grav));
    }
  }
}

void varrer_pastas_de_programas(const Fontes& f, std::vector<EditorDetectado>& achados) {
  for (const std::string& pasta : f.pastas_de_programas) {
    std::vector<std::string> subpastas;
    // The error_code overloads keep a missing or unreadable folder from throwing: the walk just
    // ends, with the subfolders gathered so far.
    std::error_code ec;
    std::filesystem::directory_iterator it(pasta, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
      std::error_code ec2;
      if (it->status(ec2).type() == std::filesystem::file_type::directory) subpastas.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the winner among duplicate ids the same on
    // each run.
    std::sort(subpastas.begin(), subpastas.end());
    for (const std::string& p : subpastas) {
      auto d = identificar_vs_code(p, std::nullopt, f.pastas_gravaveis);
      if (!d) d = identificar_jetbrains(p, std::nullopt, std::nullopt, f.pastas_gravaveis);
      if (d) achados.push_back(std::move(*d));
    }
  }
}

void varrer_jetbrains_e_notepad(const Fontes& f, std::vector<EditorDetectado>& achados) {
  const platform::Registro& reg = *f.registro;
  for (RaizDoRegistro raiz : {RaizDoRegistro::UsuarioAtual, RaizDoRegistro::Maquina}) {
    for (const std::string& produto : reg.listar_subchaves(raiz, JETBRAINS)) {
      const std::string chave = sub(JETBRAINS, produto);
      std::vector<std::pair<std::vector<std::uint64_t>, std::string>> versoes;
      // The numbers are read from v before its text is moved: std::move is only a cast, and the
      // move itself happens inside emplace_back, after both arguments are evaluated.
      for (std::string& v : reg.listar_subchaves(raiz, chave)) versoes.emplace_back(numeros_de_versao_jetbrains(v), std::move(v));
      // Newest first, compared number by number: {2023, 10} comes before {2023, 9}, which a text
      // comparison would reverse. Names without digits go last, and equal versions keep the
      // registry's order.
      std::stable_sort(versoes.begin(), versoes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      for (const auto& [numeros, v] : versoes) {
        const auto pasta = reg.ler_texto(raiz, sub(chave, v), "");
        if (!pasta) continue;
        // The first version that is really identified ends the search for this product under this
        // root; older ones are tried only when newer ones have no folder value or are not
        // recognised.
        if (auto d = identificar_jetbrains(sem_aspas(*pasta), produto, v, f.pastas_gravaveis)) {
          achados.push_back(std::move(*d));
          break;
        }
      }
    }
  }
  for (std::string_view chave : {NOTEPAD, NOTEPAD_32}) {
    const auto pasta = reg.ler_texto(RaizDoRegistro::Maquina, chave, "");
    if (!pasta) continue;
    if (auto d = identificar_notepad_plus_plus(sem_aspas(*pasta), f.pastas_gravaveis)) achados.push_back(std::move(*d));
  }
}

bool eh_editor(const EntradaDesktop& e) {
  // A terminal program started with its output thrown away would show
  // nothing at all.
  if (!e.tipo || *e.tipo != "Application" || e.no_display || e.terminal) return false;
  return std::any_of(e.categorias.begin(), e.categorias.end(),
                     [](const std::string& c) { return c == "TextEditor" || c == "IDE"; });
}

// The entries of one applications folder and its subfolders, by file id in
// byte order.
void listar_entradas(const std::string& raiz, const std::string& pasta, const std::string& prefixo,
                     std::vector<std::pair<std::string, std::string>>& saida, int profundidade) {
  std::vector<std::pair<std::string, bool>> nomes;
  std::error_code ec;
  std::filesystem::directory_iterator it(pasta, ec), fim;
  for (; !ec && it != fim; it.increment(ec)) {
    std::error_code ec2;
    // Links are not followed, so a link to a folder is never descended into and cannot cause a
    // loop. A link to an entry file still counts as a file and is listed.
    const auto tipo = it->symlink_status(ec2).type();
    nomes.emplace_back(it->path().filename().string(), tipo == std::filesystem::file_type::directory);
  }
  std::sort(nomes.begin(), nomes.end());
  for (const auto& [nome, pasta_filha] : nomes) {
    const std::string caminho = platform::juntar_caminho(pasta, nome);
    if (pasta_filha) {
      // Folders of entries nest a level or two; a deeper tree is no menu.
      if (profundidade < 4) listar_entradas(raiz, caminho, prefixo + nome + "-", saida, profundidade + 1);
    } else if (nome.size() > 8 && nome.ends_with(".desktop")) {
      // The id joins the subfolders with dashes and drops the 8 bytes of ".desktop":
      // "kde/kate.desktop" becomes "kde-kate". A file named just ".desktop" would have an empty id
      // and is left out by the size test.
      saida.emplace_back(prefixo + nome.substr(0, nome.size() - 8), caminho);
    }
  }
}

// Every entry the desktop's menus would show, once per file id (the first
// folder's wins), as (file id, path).
std::vector<std::pair<std::string, std::string>> entradas_visiveis(const Fontes& f) {
  std::vector<std::pair<std::string, std::string>> r;
  std::unordered_set<std::string> pastas_vistas, ids_vistos;
  for (const std::string& pasta : f.pastas_de_aplicativos) {
    // A folder that appears twice under different spellings is read once; the comparison works on
    // the normalised text.
    if (!pastas_vistas.insert(platform::normalizar_lexico(pasta)).second) continue;
    std::vector<std::pair<std::string, std::string>> entradas;
    listar_entradas(pasta, pasta, "", entradas, 0);
    for (auto& e : entradas)
      if (ids_vistos.insert(e.first).second) r.push_back(std::move(e));
  }
  return r;
}

// Filtering happens after entradas_visiveis has settled each id, so a user's entry that is hidden
// or is no editor still masks the system entry with the same id.
void varrer_entradas(const Fontes& f, std::vector<EditorDetectado>& achados) {
  for (const auto& [id, caminho] : entradas_visiveis(f)) {
    const auto entrada = ler_arquivo_desktop(caminho);
    if (!entrada || !eh_editor(*entrada)) continue;
    // The entry and the program it starts are judged apart: a safe entry
    // may start a program anyone could have replaced.
    if (em_pasta_gravavel(caminho, f.pastas_gravaveis)) continue;
    const auto programa = programa_da_entrada(*entrada);
    if (programa && em_pasta_gravavel(*programa, f.pastas_gravaveis)) continue;
    // Nor may it hand the program a script or a library from such a folder.
    if (entrada_menciona_pasta_gravavel(*entrada, f.pastas_gravaveis)) continue;
    if (auto d = identificar_entrada(caminho, id, *entrada)) achados.push_back(std::move(*d));
  }
}

// Lowercases by Unicode rules so that case does not affect the menu order. The keys are then
// compared byte by byte, so "é" sorts after "z".
std::string chave_de_ordem(const std::string& nome) {
  const std::string texto = platform::texto_do_caminho(nome);
  char* baixo = g_utf8_strdown(texto.c_str(), static_cast<gssize>(texto.size()));
  std::string r(baixo);
  g_free(baixo);
  return r;
}

// A variable set to the empty string counts as unset, so the callers' defaults apply to it too.
std::optional<std::string> variavel(const char* nome) {
  const char* v = std::getenv(nome);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

}  // namespace

// The order in which application folders are added matters: entradas_visiveis keeps the first file
// for each id, so the user's own folder precedes the system ones.
Fontes fontes_do_sistema() {
  Fontes f;
  if (auto l = variavel("LOCALAPPDATA")) f.pastas_de_programas.push_back(platform::juntar_caminho(*l, "Programs"));
  if (auto p = variavel("ProgramFiles")) f.pastas_de_programas.push_back(*p);
  std::optional<std::string> dados = variavel("XDG_DATA_HOME");
  // A relative path is ignored, as the XDG base directory specification asks, and the home
  // folder's default takes over.
  if (dados && !dados->starts_with('/')) dados.reset();
  if (!dados)
    if (auto casa = platform::pasta_pessoal()) dados = platform::juntar_caminho(*casa, ".local/share");
  if (dados) f.pastas_de_aplicativos.push_back(platform::juntar_caminho(*dados, "applications"));
  std::string dirs = variavel("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
  // Runs while i <= size so the last piece is taken as well. For "/a:/b" the pieces end at 2 and
  // 5, then i becomes 6 and the loop stops. Empty and relative pieces are skipped.
  for (std::size_t i = 0; i <= dirs.size();) {
    const auto p = std::min(dirs.find(':', i), dirs.size());
    const std::string d = dirs.substr(i, p - i);
    if (d.starts_with('/')) f.pastas_de_aplicativos.push_back(platform::juntar_caminho(d, "applications"));
    i = p + 1;
  }
  if (dados) f.pastas_de_aplicativos.push_back(platform::juntar_caminho(*dados, "flatpak/exports/share/applications"));
  f.pastas_de_aplicativos.emplace_back("/var/lib/flatpak/exports/share/applications");
  f.pastas_de_aplicativos.emplace_back("/var/lib/snapd/desktop/applications");
  f.pastas_gravaveis = pastas_gravaveis_do_sistema();
  return f;
}

std::vector<EditorDetectado> varrer_editores(const Fontes& f) {
  std::vector<EditorDetectado> candidatos;
  varrer_registro(f, candidatos);
  varrer_pastas_de_programas(f, candidatos);
  varrer_jetbrains_e_notepad(f, candidatos);
  varrer_entradas(f, candidatos);

  std::vector<std::pair<std::string, EditorDetectado>> unicos;
  std::unordered_set<std::string> ids;
  for (EditorDetectado& d : candidatos) {
    // Ids differing only in ASCII case count as the same editor; the one kept retains its own
    // spelling.
    if (!ids.insert(minusculas_ascii(d.id)).second) continue;
    // A name is a label in the menu and the page; files can hold megabytes.
    d.nome = platform::rotulo_cortado(d.nome);
    unicos.emplace_back(chave_de_ordem(d.nome), std::move(d));
  }
  // Stable, so editors with equal names stay in scan order.
  std::stable_sort(unicos.begin(), unicos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<EditorDetectado> lista;
  lista.reserve(unicos.size());
  for (auto& [chave, d] : unicos) lista.push_back(std::move(d));
  return lista;
}

// The lock is held through the whole scan, so simultaneous callers wait and share one result
// instead of scanning twice. The caller gets a copy, which a later refresh cannot change.
std::vector<EditorDetectado> detectar_editores(Estado& e, bool atualizar) {
  std::lock_guard lk(e.trava_detectados);
  if (atualizar || !e.detectados) {
    e.detectados = varrer_editores(e.fontes());
    platform::log_linha("[editor] varredura: " + std::to_string(e.detectados->size()) + " editor(es)");
  }
  return *e.detectados;
}

// An editor chosen again replaces its earlier record and moves to the end. `r` must not refer to
// an element of e.escolhidos, as the erase would invalidate it before the push.
void lembrar_escolhido(Estado& e, const EditorEscolhido& r) {
  std::lock_guard lk(e.trava_escolhidos);
  std::erase_if(e.escolhidos, [&](const EditorEscolhido& x) { return x.id == r.id; });
  e.escolhidos.push_back(r);
}

// Looks at the editors chosen in this Estado, then the stored one, then the detected ones, so a
// scan is started only when the first two fail and none is cached.
std::variant<EditorEscolhido, ErroEditor> procurar_editor(Estado& e, const std::string& id,
                                                          const std::optional<EditorEscolhido>& armazenado) {
  std::vector<EditorEscolhido> escolhidos;
  {
    // Copied so that this lock is released before detectar_editores takes its own; the two are
    // never held together here, and a slow scan does not block lembrar_escolhido.
    std::lock_guard lk(e.trava_escolhidos);
    escolhidos = e.escolhidos;
  }
  for (const EditorEscolhido& x : escolhidos)
    if (x.id == id) return x;
  if (armazenado && armazenado->id == id) return *armazenado;
  for (const EditorDetectado& d : detectar_editores(e, false))
    if (d.id == id) return escolhido_de(d);
  return ErroEditor::nao_encontrado(id);
}

// Returns the refusal, or nullopt when nothing shows the program needs a terminal. An entry that
// cannot be read gives nullopt too, so that is no proof of a valid editor.
std::optional<ErroEditor> recusar_programa_de_terminal(const std::string& caminho, const Fontes& f) {
  const auto recusa = [](const EntradaDesktop& e) {
    return ErroEditor::editor_invalido(PROGRAMA_DE_TERMINAL.com({platform::rotulo_cortado(e.nome)}));
  };
  if (extensao_desktop(caminho)) {
    const auto entrada = ler_arquivo_desktop(caminho);
    if (entrada && entrada->terminal) return recusa(*entrada);
    return std::nullopt;
  }
  const auto programa = canonico(caminho);
  if (!programa) return std::nullopt;
  // A bare program says nothing about terminals, so the entry that starts it is searched for.
  // `programa` holds a value here, so an entry without a program never matches.
  for (const auto& [id, c] : entradas_visiveis(f)) {
    const auto entrada = ler_arquivo_desktop(c);
    if (entrada && entrada->terminal && programa_da_entrada(*entrada) == programa) return recusa(*entrada);
  }
  return std::nullopt;
}

// Returns true only when the list was replaced. Length, order, id and name are compared; a
// difference in other fields alone keeps the old list and returns false.
bool trocar_lista_do_menu(Estado& e, const std::vector<EditorDetectado>& lista) {
  std::lock_guard lk(e.trava_do_menu);
  const bool igual = std::equal(lista.begin(), lista.end(), e.do_menu.begin(), e.do_menu.end(),
                                [](const auto& a, const auto& b) { return a.id == b.id && a.nome == b.nome; });
  if (igual) return false;
  e.do_menu = lista;
  return true;
}

}  // namespace editor
