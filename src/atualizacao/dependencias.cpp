/*
 * Tells whether the installed packages meet the Pre-Depends and Depends of a .deb file.
 * conferir_dependencias reads the file's fields with dpkg-deb and parses them into groups, all of
 * which must be met, each by any one of its alternatives. It then lists the installed packages
 * with dpkg-query and matches the two, leaving version order to dpkg itself. A query that fails,
 * or a dependency that cannot be parsed, ends in a failure and is not taken as met.
 */
#include "atualizacao/dependencias.hpp"

#include <unordered_map>

#include "atualizacao/textos.hpp"
#include "platform/processos.hpp"

namespace atualizacao {
namespace {

bool branco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view aparado(std::string_view s) {
  while (!s.empty() && branco(s.front())) s.remove_prefix(1);
  while (!s.empty() && branco(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> partes(std::string_view s, char separador) {
  std::vector<std::string_view> r;
  // Empty pieces are kept and there is at least one piece: "a,,b" gives three and "" gives one.
  // The pieces are views into `s`.
  while (true) {
    const auto i = s.find(separador);
    r.push_back(s.substr(0, i));
    if (i == std::string_view::npos) return r;
    s.remove_prefix(i + 1);
  }
}

bool letra_de_nome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
}

bool digito(char c) { return c >= '0' && c <= '9'; }

bool letra_de_versao(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || digito(c) || c == '.' || c == '+' || c == '~' ||
         c == ':' || c == '-';
}

// A version handed to dpkg as an argument: starting with a digit, it can
// never be read as an option.
bool versao_valida(std::string_view v) {
  if (v.empty() || !digito(v.front())) return false;
  for (char c : v)
    if (!letra_de_versao(c)) return false;
  return true;
}

// Moves `i` once through name, optional ":architecture" and optional "(operator version)".
// "libc6:any (>= 2.34)" gives nome "libc6", arquitetura "any", operador ">=" and versao "2.34".
// Any other form gives nothing, so the caller rejects the whole field instead of dropping a
// condition.
std::optional<Relacao> ler_alternativa(std::string_view t) {
  t = aparado(t);
  Relacao r;
  std::size_t i = 0;
  while (i < t.size() && letra_de_nome(t[i])) ++i;
  // The test of i comes first because t may be empty, and then t[0] must not be read.
  if (i == 0 || t[0] == '+' || t[0] == '.' || t[0] == '-') return std::nullopt;
  r.nome = t.substr(0, i);
  if (i < t.size() && t[i] == ':') {
    const std::size_t inicio = ++i;
    while (i < t.size() && ((t[i] >= 'a' && t[i] <= 'z') || digito(t[i]) || t[i] == '-')) ++i;
    if (i == inicio) return std::nullopt;
    r.arquitetura = t.substr(inicio, i - inicio);
  }
  while (i < t.size() && branco(t[i])) ++i;
  if (i < t.size() && t[i] == '(') {
    ++i;
    while (i < t.size() && branco(t[i])) ++i;
    const std::size_t inicio = i;
    while (i < t.size() && (t[i] == '<' || t[i] == '>' || t[i] == '=')) ++i;
    const std::string_view op = t.substr(inicio, i - inicio);
    // "<" and ">" are the old spellings of "<=" and ">=".
    if (op == "<<" || op == "<=" || op == "=" || op == ">=" || op == ">>") r.operador = op;
    else if (op == "<") r.operador = "<=";
    else if (op == ">") r.operador = ">=";
    else return std::nullopt;
    while (i < t.size() && branco(t[i])) ++i;
    const std::size_t v = i;
    while (i < t.size() && t[i] != ')' && !branco(t[i])) ++i;
    r.versao = t.substr(v, i - v);
    if (!versao_valida(r.versao)) return std::nullopt;
    while (i < t.size() && branco(t[i])) ++i;
    if (i >= t.size() || t[i] != ')') return std::nullopt;
    ++i;
    while (i < t.size() && branco(t[i])) ++i;
  }
  // Text left over after the last part, such as a second parenthesis, makes the alternative
  // unreadable.
  if (i != t.size()) return std::nullopt;
  return r;
}

// Whether an installed package of this architecture can stand for the
// alternative in a package built for `arquitetura`.
bool arquitetura_serve(const Instalado& p, const Relacao& r, const std::string& arquitetura) {
  // For an amd64 package, an installed i386 one serves a plain name only when marked "foreign".
  // One marked "allowed" serves only when the dependency says ":any", and a dependency that names
  // an architecture needs exactly that one.
  const bool mesma = p.arquitetura == arquitetura || p.arquitetura == "all" || p.multi_arch == "foreign";
  if (r.arquitetura == "any") return mesma || p.multi_arch == "allowed";
  if (!r.arquitetura.empty() && r.arquitetura != "native") return p.arquitetura == r.arquitetura;
  return mesma;
}

std::optional<std::string> valor(const std::map<std::string, std::string>& campos, const std::string& nome) {
  const auto it = campos.find(nome);
  if (it == campos.end()) return std::nullopt;
  return it->second;
}

// The reason a query ended without an answer, in the interface language.
std::string motivo(const platform::Resultado<platform::Saida, std::string>& r, std::size_t teto) {
  // The order matters: valor() is read only once the query is known to have run. Call this only
  // when respondeu is false, or it would report exit code 0 as the reason.
  if (!r.ok()) return r.erro();
  if (r.valor().cortada) return GRANDE_DEMAIS.com({std::to_string(teto)});
  return SAIU_COM_CODIGO.com({std::to_string(r.valor().codigo)});
}

bool respondeu(const platform::Resultado<platform::Saida, std::string>& r) {
  return r.ok() && !r.valor().cortada && r.valor().codigo == 0;
}

// Ceilings in bytes for a command's output, 1 MiB and 64 MiB. Output cut at the ceiling counts as
// no answer, since a partial list would make installed packages look missing.
constexpr std::size_t TETO_DOS_CAMPOS = 1 << 20;
constexpr std::size_t TETO_DOS_INSTALADOS = 64u << 20;

}  // namespace

std::map<std::string, std::string> ler_campos(std::string_view paragrafo) {
  std::map<std::string, std::string> campos;
  // Points at the value that continuation lines extend. Inserting into a std::map leaves its
  // elements in place, so the pointer stays good as fields are added.
  std::string* atual = nullptr;
  for (std::string_view linha : partes(paragrafo, '\n')) {
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    if (aparado(linha).empty()) {
      if (!campos.empty()) break;  // the paragraph's end
      continue;
    }
    if (linha.front() == ' ' || linha.front() == '\t') {
      // The joining newline counts as blank in aparado and ler_alternativa, so a dependency list
      // folded over several lines still parses.
      if (atual) (*atual += '\n') += aparado(linha);
      continue;
    }
    const auto dois_pontos = linha.find(':');
    if (dois_pontos == std::string_view::npos) {
      // Continuation lines after a line without a colon are dropped too, instead of being added to
      // the field before it.
      atual = nullptr;
      continue;
    }
    std::string nome(aparado(linha.substr(0, dois_pontos)));
    // Names are stored in lower case, and lookups such as "pre-depends" must use that form. If a
    // name repeats, the later value replaces the earlier.
    for (char& c : nome)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    atual = &campos[nome];
    *atual = aparado(linha.substr(dois_pontos + 1));
  }
  return campos;
}

std::optional<std::vector<Grupo>> ler_relacoes(std::string_view campo) {
  std::vector<Grupo> grupos;
  // An empty field is a valid list with no groups, unlike nullopt, which means unreadable. Without
  // this return, the single empty piece from partes would be refused as an alternative.
  if (aparado(campo).empty()) return grupos;
  for (std::string_view g : partes(campo, ',')) {
    Grupo grupo;
    for (std::string_view a : partes(g, '|')) {
      auto r = ler_alternativa(a);
      if (!r) return std::nullopt;
      grupo.push_back(std::move(*r));
    }
    grupos.push_back(std::move(grupo));
  }
  return grupos;
}

// Written back from the parsed parts, so the spelling may differ from the package's own: "x (<2)"
// comes out as "x (<= 2)".
std::string texto_do_grupo(const Grupo& g) {
  std::string t;
  for (const Relacao& r : g) {
    if (!t.empty()) t += " | ";
    t += r.nome;
    if (!r.arquitetura.empty()) t += ":" + r.arquitetura;
    if (!r.operador.empty()) t += " (" + r.operador + " " + r.versao + ")";
  }
  return t;
}

std::vector<Instalado> ler_instalados(std::string_view saida) {
  std::vector<Instalado> r;
  for (std::string_view linha : partes(saida, '\n')) {
    const auto c = partes(linha, '\t');
    // FORMATO_DO_DPKG_QUERY must yield these six tab-separated columns, with the state first, the
    // name second and Provides last. The empty piece after the final newline has one column and is
    // skipped here.
    if (c.size() != 6 || c[0] != "installed" || c[1].empty()) continue;
    Instalado p{std::string(c[1]), std::string(c[2]), std::string(c[3]), std::string(c[4]), {}};
    // A Provides that cannot be read provides nothing; the package itself
    // still counts.
    if (auto fornece = ler_relacoes(c[5]))
      for (Grupo& g : *fornece)
        if (g.size() == 1) p.fornece.push_back(std::move(g.front()));
    r.push_back(std::move(p));
  }
  return r;
}

std::vector<std::string> grupos_em_falta(const std::vector<Grupo>& grupos, const std::vector<Instalado>& instalados,
                                         const std::string& arquitetura, const Comparar& comparar) {
  // Each name, real or virtual, with the packages that answer to it and the
  // version they answer with (none for an unversioned Provides).
  struct Candidato {
    // Points into `instalados`, which must not change while the index is in use.
    const Instalado* pacote;
    std::optional<std::string> versao;
  };
  // A multimap, because several packages can answer to one name: the same package in two
  // architectures, or different providers of a virtual name.
  std::unordered_multimap<std::string, Candidato> por_nome;
  for (const Instalado& p : instalados) {
    por_nome.emplace(p.nome, Candidato{&p, p.versao});
    for (const Relacao& f : p.fornece)
      por_nome.emplace(f.nome, Candidato{&p, f.operador == "=" ? std::optional(f.versao) : std::nullopt});
  }
  std::vector<std::string> faltas;
  for (const Grupo& g : grupos) {
    bool atendido = false;
    for (const Relacao& r : g) {
      const auto [ini, fim] = por_nome.equal_range(r.nome);
      for (auto it = ini; it != fim && !atendido; ++it) {
        const Candidato& c = it->second;
        if (!arquitetura_serve(*c.pacote, r, arquitetura)) continue;
        // A candidate without a version cannot meet a versioned relation. For "a (>= 2) | b" with
        // a 1.5 and b installed, a fails the comparison and b, having no operator, meets the
        // group. The comparison comes last because comparar_com_dpkg starts a process for each
        // call.
        atendido = r.operador.empty() || (c.versao && comparar(*c.versao, r.operador, r.versao));
      }
      if (atendido) break;
    }
    if (!atendido) faltas.push_back(texto_do_grupo(g));
  }
  return faltas;
}

bool comparar_com_dpkg(const std::string& a, const std::string& operador, const std::string& b) {
  static const std::map<std::string, std::string, std::less<>> NOMES = {
      {"<<", "lt"}, {"<=", "le"}, {"=", "eq"}, {">=", "ge"}, {">>", "gt"}};
  const auto it = NOMES.find(operador);
  // An unknown operator or a malformed version counts as not met, and dpkg is not started.
  if (it == NOMES.end() || !versao_valida(a) || !versao_valida(b)) return false;
  const auto r = platform::rodar_e_esperar({"dpkg", "--compare-versions", a, it->second, b}, true);
  // Exit code 0 means the relation holds. Any other code, or a result that is not an exit code,
  // counts as not met, so trouble running dpkg shows up as a missing dependency.
  return std::holds_alternative<int>(r) && std::get<int>(r) == 0;
}

platform::Feito conferir_dependencias(const std::string& arquivo) {
  // A relative name could read as an option.
  const std::string nome = arquivo.starts_with('/') ? arquivo : "./" + arquivo;
  const auto lido = platform::rodar_e_ler({"dpkg-deb", "--field", nome}, TETO_DOS_CAMPOS);
  if (!respondeu(lido)) return platform::falha(PACOTE_ILEGIVEL.com({motivo(lido, TETO_DOS_CAMPOS)}));
  const auto campos = ler_campos(lido.valor().texto);
  std::string arquitetura = valor(campos, "architecture").value_or("");
  std::vector<Grupo> grupos;
  for (const char* nome : {"pre-depends", "depends"}) {
    // A field the package lacks reads as empty and adds no groups.
    auto g = ler_relacoes(valor(campos, nome).value_or(""));
    if (!g) return platform::falha(std::string(DEPENDENCIAS_ILEGIVEIS));
    grupos.insert(grupos.end(), g->begin(), g->end());
  }
  // With nothing to meet, neither the architecture nor the installed list is needed, so a package
  // without dependencies passes even if it states no architecture.
  if (grupos.empty()) return {};
  if (arquitetura.empty()) return platform::falha(std::string(DEPENDENCIAS_ILEGIVEIS));
  // A package for every architecture takes its libraries from the system's.
  if (arquitetura == "all") {
    const auto nativa = platform::rodar_e_ler({"dpkg", "--print-architecture"}, 256);
    if (!respondeu(nativa)) return platform::falha(INSTALADOS_ILEGIVEIS.com({motivo(nativa, 256)}));
    // The command's output ends in a newline, which would keep the name from equalling any
    // package's architecture.
    arquitetura = aparado(nativa.valor().texto);
  }
  const auto lista = platform::rodar_e_ler({"dpkg-query", "--show", "--showformat=" + std::string(FORMATO_DO_DPKG_QUERY)},
                                           TETO_DOS_INSTALADOS);
  if (!respondeu(lista)) return platform::falha(INSTALADOS_ILEGIVEIS.com({motivo(lista, TETO_DOS_INSTALADOS)}));
  const auto faltas = grupos_em_falta(grupos, ler_instalados(lista.valor().texto), arquitetura, comparar_com_dpkg);
  if (faltas.empty()) return {};
  // Missing groups are joined by commas and keep their alternatives, as in "a (>= 2), b | c".
  std::string texto;
  for (const std::string& f : faltas) texto += (texto.empty() ? "" : ", ") + f;
  return platform::falha(DEPENDENCIAS_EM_FALTA.com({valor(campos, "version").value_or("?"), texto}));
}

}  // namespace atualizacao
