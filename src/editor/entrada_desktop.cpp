#include "editor/entrada_desktop.hpp"

#include <glib.h>
#include <sys/stat.h>

#include "platform/caminhos.hpp"
#include "platform/valor_desktop.hpp"

namespace editor {

namespace {

std::string_view aparar(std::string_view s) {
  // Unicode white space at both ends, as GLib classifies it.
  auto inicio = s.begin();
  while (inicio != s.end()) {
    const char* p = &*inicio;
    gunichar c = g_utf8_get_char_validated(p, s.end() - inicio);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) break;
    inicio += g_utf8_next_char(p) - p;
  }
  s.remove_prefix(static_cast<std::size_t>(inicio - s.begin()));
  while (!s.empty()) {
    const char* fim = s.data() + s.size();
    const char* antes = g_utf8_find_prev_char(s.data(), fim);
    if (!antes) break;
    gunichar c = g_utf8_get_char_validated(antes, fim - antes);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) break;
    s.remove_suffix(static_cast<std::size_t>(fim - antes));
  }
  return s;
}

std::vector<std::string> separar_lista(std::string_view v) {
  std::vector<std::string> itens;
  while (true) {
    const auto p = v.find(';');
    const std::string_view item = aparar(v.substr(0, p));
    if (!item.empty()) itens.emplace_back(item);
    if (p == std::string_view::npos) break;
    v.remove_prefix(p + 1);
  }
  return itens;
}

struct Palavra {
  std::string texto;
  bool citada = false;
};

// The Exec line's words; nothing when a quotation is left open.
std::optional<std::vector<Palavra>> palavras(std::string_view linha) {
  std::vector<Palavra> lista;
  Palavra atual;
  bool em_palavra = false, entre_aspas = false;
  for (std::size_t i = 0; i < linha.size(); ++i) {
    const char c = linha[i];
    if (entre_aspas) {
      if (c == '"') {
        entre_aspas = false;
      } else if (c == '\\' && i + 1 < linha.size() &&
                 (linha[i + 1] == '"' || linha[i + 1] == '`' || linha[i + 1] == '$' || linha[i + 1] == '\\')) {
        atual.texto += linha[++i];
      } else {
        atual.texto += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (em_palavra) lista.push_back(std::move(atual));
      atual = {};
      em_palavra = false;
      continue;
    }
    em_palavra = true;
    if (c == '"') {
      entre_aspas = true;
      atual.citada = true;
    } else {
      atual.texto += c;
    }
  }
  if (entre_aspas) return std::nullopt;
  if (em_palavra) lista.push_back(std::move(atual));
  return lista;
}

bool letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool nome_de_variavel(std::string_view n) {
  if (n.empty() || !(letra_ascii(n[0]) || n[0] == '_')) return false;
  for (char c : n)
    if (!(letra_ascii(c) || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

std::string_view nome_do_arquivo(std::string_view caminho) {
  const auto p = caminho.rfind('/');
  return p == std::string_view::npos ? caminho : caminho.substr(p + 1);
}

// Splits the Exec line into the entry's words, codes and env prefix.
bool dividir_exec(std::string_view exec, EntradaDesktop& e) {
  auto lidas = palavras(exec);
  if (!lidas) return false;
  std::vector<std::string> args;
  std::vector<char> codigos;
  for (Palavra& p : *lidas) {
    if (!p.citada && p.texto.size() == 2 && p.texto[0] == '%' && letra_ascii(p.texto[1])) {
      codigos.push_back(p.texto[1]);
      args.push_back(std::move(p.texto));
      continue;
    }
    std::string simples;
    for (std::size_t i = 0; i < p.texto.size(); ++i) {
      simples += p.texto[i];
      if (p.texto[i] == '%' && i + 1 < p.texto.size() && p.texto[i + 1] == '%') ++i;
    }
    codigos.push_back('\0');
    args.push_back(std::move(simples));
  }
  std::size_t inicio = 0;
  if (!args.empty() && codigos[0] == '\0' && (args[0] == "/usr/bin/env" || args[0] == "/bin/env" || args[0] == "env"))
    inicio = 1;
  while (inicio < args.size() && codigos[inicio] == '\0') {
    const auto igual = args[inicio].find('=');
    if (igual == std::string::npos || !nome_de_variavel(std::string_view(args[inicio]).substr(0, igual))) break;
    e.env.emplace_back(args[inicio].substr(0, igual), args[inicio].substr(igual + 1));
    ++inicio;
  }
  // An option of env (-i, -u) would change what the assignments mean.
  if (inicio == args.size() || args[inicio].starts_with('-')) return false;
  if (inicio >= args.size() || codigos[inicio] != '\0') return false;
  e.args.assign(args.begin() + static_cast<std::ptrdiff_t>(inicio), args.end());
  e.codigos.assign(codigos.begin() + static_cast<std::ptrdiff_t>(inicio), codigos.end());
  return true;
}

}  // namespace

std::optional<EntradaDesktop> ler_entrada_desktop(std::string_view texto) {
  bool achou_grupo = false, no_grupo = false;
  std::optional<std::string> nome, exec, tipo, try_exec, mime, categorias;
  bool oculta = false, terminal = false, no_display = false, x_flatpak = false;
  while (!texto.empty()) {
    const auto fim = texto.find('\n');
    std::string_view linha = texto.substr(0, fim);
    texto.remove_prefix(fim == std::string_view::npos ? texto.size() : fim + 1);
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    linha = aparar(linha);
    if (linha.empty() || linha[0] == '#') continue;
    if (linha[0] == '[') {
      if (no_grupo) break;
      if (linha == "[Desktop Entry]") no_grupo = achou_grupo = true;
      continue;
    }
    if (!no_grupo) continue;
    const auto igual = linha.find('=');
    if (igual == std::string_view::npos) continue;
    const std::string_view chave = aparar(linha.substr(0, igual));
    const std::string_view valor = aparar(linha.substr(igual + 1));
    if (chave == "Name") nome = platform::desescapar_valor_desktop(valor);
    else if (chave == "Exec") exec = platform::desescapar_valor_desktop(valor);
    else if (chave == "TryExec") try_exec = platform::desescapar_valor_desktop(valor);
    else if (chave == "Type") tipo = std::string(valor);
    else if (chave == "Hidden") oculta = valor == "true";
    else if (chave == "Terminal") terminal = valor == "true";
    else if (chave == "NoDisplay") no_display = valor == "true";
    else if (chave == "MimeType") mime = std::string(valor);
    else if (chave == "Categories") categorias = std::string(valor);
    else if (chave == "X-Flatpak") x_flatpak = !valor.empty();
  }
  if (!achou_grupo || oculta || (tipo && *tipo != "Application") || !nome || nome->empty() || !exec)
    return std::nullopt;
  EntradaDesktop e;
  if (!dividir_exec(*exec, e)) return std::nullopt;
  e.nome = std::move(*nome);
  e.tipo = std::move(tipo);
  if (try_exec && !try_exec->empty()) e.try_exec = std::move(try_exec);
  if (categorias) e.categorias = separar_lista(*categorias);
  e.terminal = terminal;
  e.no_display = no_display;
  e.flatpak = x_flatpak || (e.args.size() >= 2 && nome_do_arquivo(e.args[0]) == "flatpak" && e.args[1] == "run");
  const auto tipos = mime ? separar_lista(*mime) : std::vector<std::string>{};
  bool so_esquemas = !tipos.empty();
  for (const auto& t : tipos) so_esquemas = so_esquemas && t.starts_with("x-scheme-handler/");
  bool abre_url = false;
  for (std::size_t i = 0; i < e.args.size(); ++i) abre_url = abre_url || (e.codigos[i] == '\0' && e.args[i] == "--open-url");
  e.url_handler = so_esquemas || abre_url;
  return e;
}

std::optional<std::string> achar_programa(std::string_view palavra,
                                          const std::function<bool(const std::string&)>& aceita) {
  if (palavra.starts_with('/')) {
    std::string c(palavra);
    if (aceita(c)) return c;
    return std::nullopt;
  }
  if (palavra.empty() || palavra.find('/') != std::string_view::npos) return std::nullopt;
  for (std::string_view pasta : PASTAS_DE_PROGRAMAS) {
    std::string c = platform::juntar_caminho(pasta, palavra);
    if (aceita(c)) return c;
  }
  return std::nullopt;
}

bool arquivo_existente(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace editor
