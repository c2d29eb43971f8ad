#include "editor/identificar.hpp"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "editor/normalizar_id.hpp"
#include "editor/textos.hpp"
#include "framework/json.hpp"
#include "platform/caminho.hpp"
#include "platform/caminhos.hpp"
#include "platform/dados.hpp"
#include "platform/pasta_pessoal.hpp"
#include "platform/texto_do_caminho.hpp"

namespace editor {

namespace {

using framework::Json;

constexpr std::array<std::string_view, 7> EXTENSOES_RECUSADAS{"js", "cmd", "bat", "com", "lnk", "ps1", "vbs"};
constexpr std::array<std::string_view, 3> PRODUTOS_PULADOS{"toolbox", "gateway", "fleet"};
constexpr std::array<std::string_view, 6> AUXILIARES{"fsnotifier", "elevator", "restarter",
                                                     "launcher",   "client",   "remote"};

std::string minusculas_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string minusculas_unicode(std::string_view s) {
  const std::string texto = platform::texto_do_caminho(s);
  char* baixo = g_utf8_strdown(texto.c_str(), static_cast<gssize>(texto.size()));
  std::string r(baixo);
  g_free(baixo);
  return r;
}

bool igual_sem_caixa(std::string_view a, std::string_view b) { return minusculas_ascii(a) == minusculas_ascii(b); }

std::string_view nome_do_arquivo(std::string_view caminho) {
  while (caminho.size() > 1 && caminho.ends_with('/')) caminho.remove_suffix(1);
  const auto p = caminho.rfind('/');
  return p == std::string_view::npos ? caminho : caminho.substr(p + 1);
}

std::string pasta_de(std::string_view caminho) {
  const auto p = caminho.rfind('/');
  if (p == std::string_view::npos) return {};
  if (p == 0) return "/";
  return std::string(caminho.substr(0, p));
}

// The extension after the name's last "." (not a leading one), or nothing.
std::optional<std::string_view> extensao(std::string_view nome) {
  const auto p = nome.rfind('.');
  if (p == std::string_view::npos || p == 0) return std::nullopt;
  return nome.substr(p + 1);
}

bool nome_exe(std::string_view caminho) {
  const auto e = extensao(nome_do_arquivo(caminho));
  return e && igual_sem_caixa(*e, "exe");
}

bool arquivo_regular(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool executavel(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0 &&
         ::access(caminho.c_str(), X_OK) == 0;
}

// The test every identifier ends with.
bool programa_aceito(const std::string& caminho, const std::vector<std::string>& gravaveis) {
  return arquivo_regular(caminho) && !recusar_extensao(caminho) && !em_pasta_gravavel(caminho, gravaveis);
}

// An editor's product file lists its extensions and settings: some hundreds
// of kilobytes at most.
constexpr std::uint64_t TETO_DO_ARQUIVO_DE_PRODUTO = 1u << 20;

std::optional<Json> ler_json(const std::string& caminho) {
  const auto texto = platform::ler_arquivo_de_dados(caminho, TETO_DO_ARQUIVO_DE_PRODUTO);
  if (!texto) return std::nullopt;
  Json j = Json::parse(*texto, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

std::optional<std::string> texto_nao_vazio(const Json& o, const char* chave) {
  auto it = o.find(chave);
  if (it == o.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

struct ProdutoInfo {
  std::string nome;
  std::optional<std::string> versao;
  std::optional<std::string> lancador;  // as written
};

std::optional<ProdutoInfo> ler_product_info(const std::string& pasta, std::string_view so) {
  const auto j = ler_json(platform::juntar_caminho(pasta, "product-info.json"));
  if (!j) return std::nullopt;
  auto nome = j->find("name");
  if (nome == j->end() || !nome->is_string()) return std::nullopt;
  ProdutoInfo p;
  p.nome = nome->get<std::string>();
  if (auto v = j->find("version"); v != j->end() && v->is_string()) p.versao = v->get<std::string>();
  if (auto l = j->find("launch"); l != j->end() && l->is_array()) {
    for (const Json& e : *l) {
      if (!e.is_object()) continue;
      auto os = e.find("os");
      auto lp = e.find("launcherPath");
      if (os == e.end() || !os->is_string() || !igual_sem_caixa(os->get_ref<const std::string&>(), so)) continue;
      if (lp == e.end() || !lp->is_string()) continue;
      p.lancador = lp->get<std::string>();
      break;
    }
  }
  return p;
}

// "bin/<name>" (either separator) joined to `pasta`; nothing for any other
// launcher path.
std::optional<std::string> lancador_em_bin(const std::string& pasta, std::string_view lancador) {
  std::vector<std::string> nomes;
  std::string atual;
  for (char c : lancador) {
    if (c == '/' || c == '\\') {
      if (!atual.empty()) nomes.push_back(std::move(atual));
      atual.clear();
    } else {
      atual += c;
    }
  }
  if (!atual.empty()) nomes.push_back(std::move(atual));
  if (nomes.size() != 2 || !igual_sem_caixa(nomes[0], "bin")) return std::nullopt;
  return platform::juntar_caminho(platform::juntar_caminho(pasta, nomes[0]), nomes[1]);
}

bool produto_pulado(std::string_view nome) {
  const std::string baixo = minusculas_unicode(nome);
  return std::any_of(PRODUTOS_PULADOS.begin(), PRODUTOS_PULADOS.end(),
                     [&](std::string_view p) { return baixo.find(p) != std::string::npos; });
}

std::vector<std::filesystem::directory_entry> listar(const std::string& pasta) {
  std::vector<std::filesystem::directory_entry> r;
  std::error_code ec;
  std::filesystem::directory_iterator it(pasta, ec), fim;
  for (; !ec && it != fim; it.increment(ec)) r.push_back(*it);
  return r;
}


std::string sem_extensao(std::string_view nome) {
  const auto p = nome.rfind('.');
  if (p == std::string_view::npos || p == 0) return std::string(nome);
  return std::string(nome.substr(0, p));
}

struct Tabela {
  std::string_view programa;
  FamiliaEditor familia;
};
constexpr Tabela PROGRAMAS[] = {
    {"code", FamiliaEditor::VsCode},
    {"codium", FamiliaEditor::VsCode},
    {"subl", FamiliaEditor::Sublime},
    {"zed", FamiliaEditor::Zed},
    {"zeditor", FamiliaEditor::Zed},
    {"kate", FamiliaEditor::Kate},
    {"kwrite", FamiliaEditor::Kate},
    {"gedit", FamiliaEditor::Gedit},
    {"mousepad", FamiliaEditor::Mousepad},
    {"geany", FamiliaEditor::Geany},
    {"pluma", FamiliaEditor::Pluma},
    {"xed", FamiliaEditor::Pluma},
    {"gnome-text-editor", FamiliaEditor::GnomeTextEditor},
    {"idea", FamiliaEditor::JetBrains},
    {"intellij-idea-community", FamiliaEditor::JetBrains},
    {"intellij-idea-ultimate", FamiliaEditor::JetBrains},
    {"pycharm", FamiliaEditor::JetBrains},
    {"pycharm-community", FamiliaEditor::JetBrains},
    {"pycharm-professional", FamiliaEditor::JetBrains},
    {"webstorm", FamiliaEditor::JetBrains},
    {"phpstorm", FamiliaEditor::JetBrains},
    {"clion", FamiliaEditor::JetBrains},
    {"goland", FamiliaEditor::JetBrains},
    {"rubymine", FamiliaEditor::JetBrains},
    {"rider", FamiliaEditor::JetBrains},
    {"datagrip", FamiliaEditor::JetBrains},
    {"dataspell", FamiliaEditor::JetBrains},
    {"rustrover", FamiliaEditor::JetBrains},
    {"aqua", FamiliaEditor::JetBrains},
    {"writerside", FamiliaEditor::JetBrains},
};

}  // namespace

std::optional<std::string> canonico(const std::string& caminho) {
  char* r = ::realpath(caminho.c_str(), nullptr);
  if (!r) return std::nullopt;
  std::string s(r);
  std::free(r);
  return s;
}

std::optional<ErroEditor> recusar_extensao(const std::string& caminho) {
  std::string nome(nome_do_arquivo(caminho));
  if (nome.empty() || nome == "/") return std::nullopt;
  while (!nome.empty() && (nome.back() == '.' || nome.back() == ' ')) nome.pop_back();
  nome = minusculas_ascii(nome);
  const auto p = nome.rfind('.');
  if (p == std::string::npos) return std::nullopt;
  const std::string ext = nome.substr(p + 1);
  if (std::find(EXTENSOES_RECUSADAS.begin(), EXTENSOES_RECUSADAS.end(), ext) == EXTENSOES_RECUSADAS.end())
    return std::nullopt;
  return ErroEditor::editor_invalido(EXTENSAO_RECUSADA.com({ext}));
}

namespace {

// The path as the kernel would follow it now: the longest part that exists
// with its links resolved, the rest as written.
std::string resolvido(const std::string& caminho) {
  std::string base = caminho;
  std::string resto;
  while (true) {
    if (auto c = canonico(base))
      return platform::normalizar_lexico(resto.empty() ? *c : platform::juntar_caminho(*c, resto));
    while (base.size() > 1 && base.ends_with('/')) base.pop_back();
    const auto p = base.rfind('/');
    if (p == std::string::npos || base == "/") return platform::normalizar_lexico(caminho);
    const std::string nome = base.substr(p + 1);
    resto = resto.empty() ? nome : platform::juntar_caminho(nome, resto);
    base = p == 0 ? "/" : base.substr(0, p);
  }
}

}  // namespace

bool em_pasta_gravavel(const std::string& caminho, const std::vector<std::string>& pastas) {
  // Judged as written and as the kernel would follow it now: a link in a
  // safe folder can point into an unsafe one.
  const std::string formas[] = {platform::normalizar_lexico(caminho),
                                caminho.starts_with('/') ? resolvido(caminho) : std::string()};
  return std::any_of(pastas.begin(), pastas.end(), [&](const std::string& p) {
    if (platform::componentes(p).nomes.empty() || !platform::componentes(p).absoluto) return false;
    return std::any_of(std::begin(formas), std::end(formas),
                       [&](const std::string& f) { return !f.empty() && platform::dentro_de(f, p); });
  });
}

namespace {

// What stands between a path and its neighbours in an option, a list, a URI
// or a shell line. White space is not among them: it starts a new stretch
// but may belong to a path ("My Downloads").
bool sinal(char c) { return std::string_view("\"'`:;,=()[]{}<>|&$@").find(c) != std::string_view::npos; }
bool espaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool letra_de_nome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "$NAME" and "${NAME}" replaced by this process's value (nothing when it
// has none), as a shell started with our environment would read them.
std::string com_variaveis(std::string_view valor) {
  std::string r;
  r.reserve(valor.size());
  for (std::size_t i = 0; i < valor.size(); ++i) {
    if (valor[i] != '$' || i + 1 == valor.size()) {
      r += valor[i];
      continue;
    }
    const bool chaves = valor[i + 1] == '{';
    std::size_t fim = i + 1 + (chaves ? 1 : 0);
    const std::size_t inicio = fim;
    while (fim < valor.size() && letra_de_nome(valor[fim])) ++fim;
    if (fim == inicio || (valor[inicio] >= '0' && valor[inicio] <= '9')) {
      r += valor[i];
      continue;
    }
    const std::string nome(valor.substr(inicio, fim - inicio));
    if (const char* v = std::getenv(nome.c_str())) r += v;
    // "${NAME:-/tmp}" keeps what follows the name: the default is read too.
    if (chaves && fim < valor.size() && valor[fim] == '}') ++fim;
    i = fim - 1;
  }
  return r;
}

}  // namespace

bool menciona_pasta_gravavel(std::string_view valor_dado, const std::vector<std::string>& pastas) {
  const std::string valor = com_variaveis(valor_dado);
  const auto casa = platform::pasta_pessoal();
  // From `de`, up to the next sign: the longest the path may be.
  const auto ate_o_sinal = [&](std::size_t de) {
    std::size_t f = de;
    while (f < valor.size() && !sinal(valor[f])) ++f;
    return std::string(valor, de, f - de);
  };
  std::size_t i = 0;
  while (i < valor.size()) {
    if (sinal(valor[i]) || espaco(valor[i])) {
      ++i;
      continue;
    }
    std::size_t fim = i;
    while (fim < valor.size() && !sinal(valor[fim]) && !espaco(valor[fim])) ++fim;
    const std::string_view trecho = std::string_view(valor).substr(i, fim - i);
    std::string caminho;
    if (casa && (trecho == "~" || trecho.starts_with("~/"))) {
      caminho = *casa + ate_o_sinal(i + 1);
    } else if (const std::size_t barra = trecho.find('/'); barra != std::string_view::npos) {
      caminho = ate_o_sinal(i + barra);
    }
    if (!caminho.empty()) {
      while (!caminho.empty() && espaco(caminho.back())) caminho.pop_back();
      if (em_pasta_gravavel(caminho, pastas)) return true;
    }
    i = fim;
  }
  return false;
}

bool entrada_menciona_pasta_gravavel(const EntradaDesktop& e, const std::vector<std::string>& pastas) {
  for (std::size_t i = 0; i < e.args.size(); ++i)
    if (e.codigos[i] == '\0' && menciona_pasta_gravavel(e.args[i], pastas)) return true;
  return false;
}

std::optional<std::string> programa_da_entrada(const EntradaDesktop& e) {
  const auto programa = achar_programa(e.args.front(), arquivo_existente);
  if (!programa) return std::nullopt;
  return canonico(*programa);
}

std::optional<std::string> programa_que_roda(const std::string& caminho) {
  if (!extensao_desktop(caminho)) return canonico(caminho);
  const auto entrada = ler_arquivo_desktop(caminho);
  return entrada ? programa_da_entrada(*entrada) : std::nullopt;
}

std::vector<std::string> pastas_gravaveis_do_sistema() {
  std::vector<std::string> r;
  if (const char* t = std::getenv("TMPDIR"); t && *t) r.emplace_back(t);
  for (const char* p : {"/tmp", "/var/tmp", "/dev/shm"}) r.emplace_back(p);
  const auto casa = platform::pasta_pessoal();
  const auto especial = [&](GUserDirectory d, const char* padrao) {
    const char* e = g_get_user_special_dir(d);
    std::string p = e ? std::string(e) : (casa ? platform::juntar_caminho(*casa, padrao) : std::string());
    // Some set-ups point these at the home folder itself, which would refuse
    // every program the user installed there.
    if (p.empty() || (casa && platform::mesmo_caminho(p, *casa)) || platform::mesmo_caminho(p, "/")) return;
    r.push_back(std::move(p));
  };
  especial(G_USER_DIRECTORY_DOWNLOAD, "Downloads");
  especial(G_USER_DIRECTORY_PUBLIC_SHARE, "Public");
  // A folder of the list that is a link counts where it leads too, unless
  // that is the home folder or the root, which would refuse everything.
  const std::size_t listadas = r.size();
  for (std::size_t i = 0; i < listadas; ++i) {
    const auto c = canonico(r[i]);
    if (!c || platform::mesmo_caminho(*c, r[i]) || platform::mesmo_caminho(*c, "/") ||
        (casa && platform::mesmo_caminho(*c, *casa)))
      continue;
    r.push_back(*c);
  }
  return r;
}

std::string id_custom(const std::string& caminho) {
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(caminho.data()),
                                           caminho.size());
  std::string id = "custom:" + std::string(hex, 8);
  g_free(hex);
  return id;
}

std::optional<ProdutoJson> ler_product_json(const std::string& caminho) {
  const auto j = ler_json(caminho);
  if (!j) return std::nullopt;
  auto curto = texto_nao_vazio(*j, "nameShort");
  auto app = texto_nao_vazio(*j, "applicationName");
  if (!curto || !app) return std::nullopt;
  return ProdutoJson{std::move(*curto),
                     std::move(*app),
                     texto_nao_vazio(*j, "nameLong"),
                     texto_nao_vazio(*j, "version"),
                     texto_nao_vazio(*j, "urlProtocol"),
                     texto_nao_vazio(*j, "win32x64UserAppId")};
}

std::vector<std::uint64_t> numeros_da_versao(std::string_view texto) {
  std::vector<std::uint64_t> r;
  while (true) {
    const auto p = texto.find_first_of(".-");
    const std::string_view peca = texto.substr(0, p);
    std::uint64_t n = 0;
    std::size_t i = 0;
    bool cabe = true;
    for (; i < peca.size() && peca[i] >= '0' && peca[i] <= '9'; ++i) {
      const unsigned d = static_cast<unsigned>(peca[i] - '0');
      if (n > (UINT64_MAX - d) / 10) cabe = false;
      n = n * 10 + d;
    }
    if (i == 0 || !cabe) break;
    r.push_back(n);
    if (p == std::string_view::npos) break;
    texto.remove_prefix(p + 1);
  }
  return r;
}

std::optional<EditorDetectado> identificar_vs_code(const std::string& pasta,
                                                   const std::optional<std::string>& programa,
                                                   const std::vector<std::string>& gravaveis) {
  const auto descricao_em = [](const std::string& p) {
    return ler_product_json(platform::juntar_caminho(p, "resources/app/product.json"));
  };
  auto produto = descricao_em(pasta);
  if (!produto) {
    std::optional<std::pair<std::vector<std::uint64_t>, std::string>> chave;
    for (const auto& e : listar(pasta)) {
      std::error_code ec;
      if (e.symlink_status(ec).type() != std::filesystem::file_type::directory) continue;
      auto d = descricao_em(e.path().string());
      if (!d) continue;
      auto k = std::make_pair(numeros_da_versao(d->version.value_or("")), e.path().filename().string());
      if (!chave || !(*chave > k)) {
        chave = std::move(k);
        produto = std::move(d);
      }
    }
  }
  if (!produto) return std::nullopt;
  std::optional<std::string> achado;
  if (programa && nome_exe(*programa) && platform::mesmo_caminho(pasta_de(*programa), pasta) &&
      arquivo_regular(*programa))
    achado = *programa;
  for (const std::string* nome : {&produto->name_short, &produto->application_name}) {
    if (achado) break;
    const std::string c = platform::juntar_caminho(pasta, *nome + ".exe");
    if (arquivo_regular(c)) achado = c;
  }
  if (!achado) {
    std::vector<std::string> candidatos;
    for (const auto& e : listar(pasta)) {
      const std::string nome = e.path().filename().string();
      const std::string c = e.path().string();
      if (nome_exe(nome) && arquivo_regular(c) && !minusculas_ascii(nome).starts_with("unins"))
        candidatos.push_back(c);
    }
    if (candidatos.size() == 1) achado = candidatos.front();
  }
  if (!achado || !programa_aceito(*achado, gravaveis)) return std::nullopt;
  EditorDetectado d;
  d.id = produto->user_app_id ? normalizar_id(*produto->user_app_id) : produto->application_name;
  d.nome = produto->name_long.value_or(produto->name_short);
  d.versao = produto->version;
  d.familia = FamiliaEditor::VsCode;
  d.caminho = platform::texto_do_caminho(*achado);
  d.abre_na_linha = true;
  d.url_scheme = produto->url_protocol;
  return d;
}

std::optional<EditorDetectado> identificar_jetbrains(const std::string& pasta,
                                                     const std::optional<std::string>& nome_reserva,
                                                     const std::optional<std::string>& versao_reserva,
                                                     const std::vector<std::string>& gravaveis) {
  std::string nome;
  std::optional<std::string> versao, programa;
  if (auto info = ler_product_info(pasta, "windows"); info && info->lancador) {
    if (auto p = lancador_em_bin(pasta, *info->lancador)) {
      nome = info->nome;
      versao = info->versao;
      programa = std::move(p);
    }
  }
  if (!programa) {
    if (!nome_reserva) return std::nullopt;
    nome = *nome_reserva;
    versao = versao_reserva;
    std::vector<std::string> candidatos;
    for (const auto& e : listar(platform::juntar_caminho(pasta, "bin"))) {
      const std::string baixo = minusculas_ascii(e.path().filename().string());
      const bool auxiliar = std::any_of(AUXILIARES.begin(), AUXILIARES.end(),
                                        [&](std::string_view a) { return baixo.find(a) != std::string::npos; });
      if (baixo.ends_with("64.exe") && !auxiliar && arquivo_regular(e.path().string()))
        candidatos.push_back(e.path().string());
    }
    if (candidatos.size() != 1) return std::nullopt;
    programa = candidatos.front();
  }
  if (produto_pulado(nome) || !programa_aceito(*programa, gravaveis)) return std::nullopt;
  EditorDetectado d;
  d.id = "jetbrains:" + nome;
  d.nome = nome;
  d.versao = versao;
  d.familia = FamiliaEditor::JetBrains;
  d.caminho = platform::texto_do_caminho(*programa);
  d.abre_na_linha = true;
  return d;
}

std::optional<EditorDetectado> identificar_notepad_plus_plus(const std::string& pasta,
                                                             const std::vector<std::string>& gravaveis) {
  const std::string programa = platform::juntar_caminho(pasta, "notepad++.exe");
  if (!programa_aceito(programa, gravaveis)) return std::nullopt;
  EditorDetectado d;
  d.id = "notepad++";
  d.nome = "Notepad++";
  d.familia = FamiliaEditor::NotepadPlusPlus;
  d.caminho = platform::texto_do_caminho(programa);
  d.abre_na_linha = true;
  return d;
}

std::optional<FamiliaEditor> familia_pelo_programa(std::string_view nome) {
  if (nome.ends_with(".sh")) nome.remove_suffix(3);
  for (const Tabela& t : PROGRAMAS)
    if (t.programa == nome) return t.familia;
  return std::nullopt;
}

std::optional<Identificacao> identificar_no_linux(const std::string& programa, std::string_view palavra) {
  std::vector<std::string> pastas{pasta_de(programa)};
  if (nome_do_arquivo(pastas.front()) == "bin") pastas.push_back(pasta_de(pastas.front()));
  for (const std::string& p : pastas) {
    if (auto prod = ler_product_json(platform::juntar_caminho(p, "resources/app/product.json"))) {
      return Identificacao{prod->user_app_id ? normalizar_id(*prod->user_app_id) : prod->application_name,
                           prod->name_long.value_or(prod->name_short), prod->version, FamiliaEditor::VsCode,
                           prod->url_protocol};
    }
  }
  for (const std::string& p : pastas) {
    auto info = ler_product_info(p, "linux");
    if (!info || !info->lancador || produto_pulado(info->nome)) continue;
    const auto lancador = lancador_em_bin(p, *info->lancador);
    const auto real = lancador ? canonico(*lancador) : std::nullopt;
    if (real && platform::mesmo_caminho(*real, programa))
      return Identificacao{"jetbrains:" + info->nome, info->nome, info->versao, FamiliaEditor::JetBrains, {}};
  }
  for (std::string_view nome : {nome_do_arquivo(palavra), nome_do_arquivo(programa)}) {
    if (auto f = familia_pelo_programa(nome)) return Identificacao{{}, {}, {}, *f, {}};
  }
  return std::nullopt;
}

std::optional<EditorDetectado> identificar_entrada(const std::string& caminho, std::string_view id_do_arquivo,
                                                   const EntradaDesktop& entrada) {
  const auto programa = achar_programa(entrada.args.front(), arquivo_existente);
  if (!programa) return std::nullopt;
  EditorDetectado d;
  d.id = "desktop:" + std::string(id_do_arquivo);
  d.nome = entrada.nome;
  d.caminho = platform::texto_do_caminho(caminho);
  d.flatpak = entrada.flatpak;
  if (entrada.flatpak) {
    // The sandbox's own program is named by --command=; the line is never
    // passed to it, so the family only names the editor.
    for (const std::string& a : entrada.args)
      if (a.starts_with("--command="))
        d.familia = familia_pelo_programa(nome_do_arquivo(a.substr(10))).value_or(FamiliaEditor::SemLinha);
    return d;
  }
  const std::string real = canonico(*programa).value_or(*programa);
  if (auto ident = identificar_no_linux(real, entrada.args.front())) {
    if (!ident->id.empty()) {
      d.id = ident->id;
      d.nome = ident->nome;
    }
    d.versao = ident->versao;
    d.familia = ident->familia;
    d.url_scheme = ident->url_scheme;
  }
  d.abre_na_linha = d.familia != FamiliaEditor::SemLinha;
  return d;
}

std::optional<EntradaDesktop> ler_arquivo_desktop(const std::string& caminho) {
  const auto texto = platform::ler_arquivo_de_dados(caminho, platform::TETO_DE_ENTRADA_DESKTOP);
  if (!texto || !g_utf8_validate(texto->data(), static_cast<gssize>(texto->size()), nullptr)) return std::nullopt;
  return ler_entrada_desktop(*texto);
}

bool extensao_desktop(std::string_view caminho) {
  const auto e = extensao(nome_do_arquivo(caminho));
  return e && igual_sem_caixa(*e, "desktop");
}

std::variant<EditorEscolhido, ErroEditor> validar_programa(const std::string& caminho,
                                                           const std::vector<std::string>& gravaveis) {
  const std::string_view nome = nome_do_arquivo(caminho);
  const auto recusa = [] { return ErroEditor::editor_invalido(std::string(std::string_view(ESCOLHA_O_PROGRAMA))); };
  if (nome.empty() || nome == ".." || nome == "/" || !arquivo_regular(caminho)) return recusa();
  const bool desktop = extensao_desktop(caminho);
  std::optional<EntradaDesktop> entrada;
  if (desktop) {
    entrada = ler_arquivo_desktop(caminho);
    if (!entrada) return recusa();
  } else if (!executavel(caminho)) {
    return recusa();
  }
  if (auto e = recusar_extensao(caminho)) return *e;
  if (em_pasta_gravavel(caminho, gravaveis))
    return ErroEditor::editor_invalido(std::string(std::string_view(PASTA_GRAVAVEL)));

  std::optional<EditorDetectado> achado;
  const std::string pasta = pasta_de(caminho);
  if (desktop) {
    achado = identificar_entrada(caminho, sem_extensao(nome), *entrada);
    if (!achado) return recusa();
    const auto programa = programa_da_entrada(*entrada);
    if (!programa || em_pasta_gravavel(*programa, gravaveis) || entrada_menciona_pasta_gravavel(*entrada, gravaveis))
      return ErroEditor::editor_invalido(std::string(std::string_view(PASTA_GRAVAVEL)));
  } else if (igual_sem_caixa(nome, "notepad++.exe")) {
    achado = identificar_notepad_plus_plus(pasta, gravaveis);
  } else {
    achado = identificar_vs_code(pasta, caminho, gravaveis);
    if (!achado && pasta != "/") achado = identificar_jetbrains(pasta_de(pasta), {}, {}, gravaveis);
    if (!achado) {
      if (auto ident = identificar_no_linux(caminho, nome)) {
        achado.emplace();
        achado->nome = ident->nome.empty() ? sem_extensao(nome) : ident->nome;
        achado->familia = ident->familia;
        achado->url_scheme = ident->url_scheme;
        achado->caminho = platform::texto_do_caminho(caminho);
        achado->abre_na_linha = true;
      }
    }
  }

  EditorEscolhido e;
  e.id = id_custom(caminho);
  e.caminho = platform::texto_do_caminho(caminho);
  if (achado && platform::mesmo_caminho(achado->caminho, e.caminho)) {
    e.nome = platform::rotulo_cortado(achado->nome);
    e.familia = achado->familia;
    e.url_scheme = achado->url_scheme;
    e.abre_na_linha = achado->abre_na_linha;
  } else {
    e.nome = platform::texto_do_caminho(sem_extensao(nome));
    e.familia = FamiliaEditor::SemLinha;
    e.abre_na_linha = false;
  }
  return e;
}

}  // namespace editor
