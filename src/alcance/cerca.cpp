#include "alcance/cerca.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_set>

#include "platform/caminho.hpp"
#include "platform/abrir_sem_seguir.hpp"
#include "platform/caminhos.hpp"
#include "platform/log.hpp"
#include "platform/dados.hpp"
#include "platform/texto_do_caminho.hpp"

namespace alcance {

namespace {

using platform::Descritor;

constexpr std::size_t MAXIMO_DE_LINKS = 40;  // the kernel's own limit
constexpr std::size_t MAXIMO_DE_RECUSAS_LEMBRADAS = 500;
// The kernel's table of mounts, a line each of a few hundred bytes: a
// hundred thousand mounts (the kernel's default limit) fit.
constexpr std::uint64_t TETO_DO_MOUNTINFO = 64u << 20;

struct Recusadas {
  std::mutex trava;
  std::unordered_set<std::string> caminhos;
};
Recusadas recusadas;

std::string pasta_atual() {
  char buf[4096];
  if (::getcwd(buf, sizeof buf) == nullptr) return {};
  return buf;
}

bool tem_nul(std::string_view caminho) { return caminho.find('\0') != std::string_view::npos; }

// Which names a walk may step on. The network rule keeps it off shares that
// hold no allowed root and off /proc, /sys and /dev; once the fence has
// admitted a path there (the user opened something under /dev/shm), only the
// shares stay closed.
enum class Regra { Rede, SoCompartilhamentos };

// What the network rule needs, gathered once per question: the mount table,
// the working folder, and the mount points of the shares that hold a root.
struct Ambiente {
  std::vector<Montagem> montagens;
  std::string pasta;
  std::vector<std::string> compartilhamentos;

  PartesDeRede partes(std::string_view caminho) const { return partes_de_rede(caminho, montagens, pasta); }

  bool compartilhamento_aberto(const std::string& montagem) const {
    return std::find(compartilhamentos.begin(), compartilhamentos.end(), montagem) != compartilhamentos.end();
  }

  bool permite(std::string_view caminho, Regra regra = Regra::Rede) const {
    const PartesDeRede p = partes(caminho);
    if (p.tipo == PartesDeRede::Tipo::Local) return true;
    if (p.tipo == PartesDeRede::Tipo::Outro) return regra == Regra::SoCompartilhamentos;
    return compartilhamento_aberto(p.montagem);
  }
};

Ambiente ambiente(RaizesPermitidas& r) {
  Ambiente a{montagens_atuais(r), pasta_atual(), {}};
  std::lock_guard lk(r.trava);
  for (const auto* lista : {&r.arquivos, &r.pastas}) {
    for (const std::string& raiz : *lista) {
      PartesDeRede p = a.partes(raiz);
      if (p.tipo == PartesDeRede::Tipo::Compartilhamento) a.compartilhamentos.push_back(std::move(p.montagem));
    }
  }
  return a;
}

// The kernel's rule for a path that ends in "/", "/." or "/..": it names a
// folder, or nothing.
bool exige_pasta(std::string_view caminho) {
  return caminho.ends_with('/') || caminho == "." || caminho == ".." || caminho.ends_with("/.") ||
         caminho.ends_with("/..");
}

enum class Estado {
  Completo,  // opened: `caminho` is its canonical path
  Faltando,  // a name is missing (or lies below a file): the canonical part, then the rest lexically
  Proibido,  // the walk would have stepped where its rule forbids: named without touching it
  Falhou,    // the system refused a step: the canonical part, then the rest lexically
};

struct Resolvido {
  Estado estado = Estado::Faltando;
  std::string caminho;
  int erro = 0;
  std::vector<std::string> links;  // the canonical place of every link followed
  std::optional<platform::ArquivoAberto> arquivo;
  // The walk ended on a file that lost its last name meanwhile: another
  // program replaced it by renaming a new file over it, so the same path
  // leads to a file again.
  bool substituido = false;
};

Resolvido so(Estado estado, std::string caminho, int erro = 0) {
  Resolvido r;
  r.estado = estado;
  r.caminho = std::move(caminho);
  r.erro = erro;
  return r;
}

// realpath by descriptors, one name at a time: each name is opened without
// following it (O_PATH | O_NOFOLLOW) from the descriptor of the folder that
// holds it, a link is read and its target walked in turn, and the network
// rule is asked before each name is looked up, so that neither the path nor a
// link in it makes the system contact a share that holds no allowed root.
// Nothing is ever looked up by a path text, so a text the kernel would read
// otherwise (cut at a NUL, longer than PATH_MAX once links are expanded)
// cannot lead somewhere else than where the walk went.
Resolvido resolver(std::string_view caminho, const Ambiente& amb, Regra regra) {
  if (tem_nul(caminho)) return so(Estado::Falhou, platform::normalizar_lexico(caminho), EINVAL);
  if (!amb.permite(caminho, regra)) return so(Estado::Proibido, platform::normalizar_lexico(caminho));
  if (caminho.empty()) return so(Estado::Faltando, std::string(), ENOENT);

  // The names still to walk, the next one last.
  std::vector<std::string> resto;
  auto empilhar = [&resto](std::string_view texto) {
    const platform::Componentes c = platform::componentes(texto);
    for (auto it = c.nomes.rbegin(); it != c.nomes.rend(); ++it) resto.emplace_back(*it);
  };
  auto o_resto = [&resto] {
    std::string s;
    for (auto it = resto.rbegin(); it != resto.rend(); ++it) {
      if (!s.empty()) s += '/';
      s += *it;
    }
    return s;
  };
  empilhar(caminho);
  if (!caminho.starts_with('/')) {
    if (amb.pasta.empty()) return so(Estado::Proibido, platform::normalizar_lexico(caminho));
    // The working folder is walked like the rest: its text is only where to
    // start looking.
    empilhar(amb.pasta);
  }

  std::string atual = "/";
  Resolvido r;
  // Ends the walk at `nome` (put back in front of the rest): a missing name,
  // or a step the system refused.
  auto parar = [&](int erro, std::string nome) {
    if (!nome.empty()) resto.push_back(std::move(nome));
    r.erro = erro;
    r.estado = erro == ENOENT || erro == ENOTDIR ? Estado::Faltando : Estado::Falhou;
    r.caminho = platform::normalizar_lexico(platform::juntar_caminho(atual, o_resto()));
    return std::move(r);
  };

  auto raiz = platform::abrir_raiz_do_sistema();
  if (!raiz.ok()) return parar(raiz.erro(), {});
  Descritor atual_fd = std::move(raiz).valor();
  struct stat st {};
  if (::fstat(atual_fd.get(), &st) != 0) return parar(errno, {});
  Descritor pasta_do_ultimo;
  std::string ultimo;
  std::size_t links = 0;

  while (!resto.empty()) {
    std::string nome = std::move(resto.back());
    resto.pop_back();
    // A file with names still to walk below it.
    if (!S_ISDIR(st.st_mode)) return parar(ENOTDIR, std::move(nome));
    if (nome == "..") {
      if (atual == "/") continue;
      auto pai = platform::abrir_pai(atual_fd.get());
      if (!pai.ok()) return parar(pai.erro(), std::move(nome));
      atual_fd = std::move(pai).valor();
      atual = platform::normalizar_lexico(atual + "/..");
      if (::fstat(atual_fd.get(), &st) != 0) return parar(errno, {});
      continue;
    }
    const std::string candidato = platform::juntar_caminho(atual, nome);
    if (!amb.permite(candidato, regra)) {
      // Named without touching it; any ".." that follows stays below it.
      const std::string depois = platform::normalizar_lexico(o_resto());
      r.estado = Estado::Proibido;
      r.caminho = depois.empty() ? candidato : platform::juntar_caminho(candidato, depois);
      return r;
    }
    auto aberto = platform::abrir_nome(atual_fd.get(), nome);
    if (!aberto.ok()) return parar(aberto.erro(), std::move(nome));
    Descritor novo = std::move(aberto).valor();
    struct stat novo_st {};
    if (::fstat(novo.get(), &novo_st) != 0) return parar(errno, std::move(nome));
    if (S_ISLNK(novo_st.st_mode)) {
      r.links.push_back(candidato);
      if (++links > MAXIMO_DE_LINKS) return parar(ELOOP, std::move(nome));
      auto alvo = platform::ler_link(novo.get(), novo_st);
      if (!alvo.ok()) return parar(alvo.erro(), std::move(nome));
      const std::string& texto = alvo.valor();
      if (texto.starts_with('/')) {
        auto inicio = platform::abrir_raiz_do_sistema();
        if (!inicio.ok()) return parar(inicio.erro(), std::move(nome));
        atual_fd = std::move(inicio).valor();
        atual = "/";
        if (::fstat(atual_fd.get(), &st) != 0) return parar(errno, {});
      }
      empilhar(texto);
      continue;
    }
    pasta_do_ultimo = std::move(atual_fd);
    ultimo = std::move(nome);
    atual_fd = std::move(novo);
    atual = candidato;
    st = novo_st;
  }

  r.caminho = atual;
  r.estado = Estado::Faltando;
  if (exige_pasta(caminho) && !S_ISDIR(st.st_mode)) {
    r.erro = ENOTDIR;
    return r;
  }
  // Removed while it was being walked: it is no longer where it was found.
  if (st.st_nlink == 0) {
    r.erro = ENOENT;
    r.substituido = true;
    return r;
  }
  // The kernel's name for the descriptor is the last word: it also sees a
  // folder on the way renamed while the walk went on.
  std::string canonico = platform::nome_no_sistema(atual_fd.get()).value_or(atual);
  if (S_ISDIR(st.st_mode)) {
    pasta_do_ultimo = Descritor();
    ultimo.clear();
  }
  r.estado = Estado::Completo;
  r.caminho = std::move(canonico);
  r.arquivo.emplace(std::move(atual_fd), st, std::move(pasta_do_ultimo), std::move(ultimo));
  return r;
}

// A save renames its new file over the old one: a walk that reached the old
// file a moment before finds it without a name. The path itself never
// stopped leading to a file, so the walk is taken again.
constexpr int CAMINHADAS_NO_MAXIMO = 8;

Resolvido resolver_estavel(std::string_view caminho, const Ambiente& amb, Regra regra) {
  Resolvido r = resolver(caminho, amb, regra);
  for (int i = 1; i < CAMINHADAS_NO_MAXIMO && r.substituido; ++i) r = resolver(caminho, amb, regra);
  return r;
}

void registrar_recusa(const std::string& n) {
  std::lock_guard lk(recusadas.trava);
  if (recusadas.caminhos.size() > MAXIMO_DE_RECUSAS_LEMBRADAS) recusadas.caminhos.clear();
  if (recusadas.caminhos.insert(n).second) {
    // A page can send a path of megabytes; no path the system opens is
    // longer than a label's ceiling.
    const std::string texto = n.size() > platform::TETO_DO_ROTULO ? platform::rotulo_cortado(n) : n;
    platform::log_linha("[alcance] fora das raízes autorizadas: " + platform::escapar_controles(texto));
  }
}

enum class Veredito { Dentro, Fora, Rede };

Veredito julgar(const std::string& n, const Ambiente& amb, RaizesPermitidas& r) {
  // A share mounted inside an allowed local folder is still a share the user
  // did not open: reading below it would reach the server.
  if (amb.partes(n).tipo == PartesDeRede::Tipo::Compartilhamento && !amb.permite(n)) return Veredito::Rede;
  std::lock_guard lk(r.trava);
  const bool aceito =
      std::any_of(r.arquivos.begin(), r.arquivos.end(), [&](const auto& a) { return platform::mesmo_caminho(n, a); }) ||
      std::any_of(r.pastas.begin(), r.pastas.end(), [&](const auto& p) { return platform::dentro_de(n, p); });
  return aceito ? Veredito::Dentro : Veredito::Fora;
}

// Logged once; the text says whether it was a share nobody opened.
Recusado recusar(const std::string& n, Veredito v) {
  registrar_recusa(n);
  return {std::string(v == Veredito::Rede ? REDE_NAO_ABERTA : FORA_DAS_RAIZES)};
}

}  // namespace

std::vector<Montagem> montagens_atuais(const RaizesPermitidas& r) {
  if (r.fonte_de_montagens) return ler_mountinfo(r.fonte_de_montagens());
  const auto texto = platform::ler_arquivo_de_dados("/proc/self/mountinfo", TETO_DO_MOUNTINFO);
  return ler_mountinfo(texto.value_or(std::string()));
}

bool rede_permitida(std::string_view caminho, RaizesPermitidas& r) { return ambiente(r).permite(caminho); }

std::string normalizar(std::string_view caminho, RaizesPermitidas& r) {
  const Ambiente amb = ambiente(r);
  Resolvido res = resolver_estavel(caminho, amb, Regra::Rede);
  if (res.estado == Estado::Faltando && res.caminho.empty()) return platform::normalizar_lexico(caminho);
  return std::move(res.caminho);
}

NaCerca abrir_na_cerca(std::string_view caminho, RaizesPermitidas& r) {
  // The kernel reads a path up to its first NUL, the text goes on past it:
  // such a text names two places at once.
  if (tem_nul(caminho)) return recusar(std::string(caminho), Veredito::Fora);
  const Ambiente amb = ambiente(r);
  Resolvido res = resolver_estavel(caminho, amb, Regra::Rede);
  if (res.estado == Estado::Proibido && julgar(res.caminho, amb, r) == Veredito::Dentro) {
    // A root lies where the network rule keeps walks out (the user opened a
    // file under /dev/shm): walk there, shares still closed.
    res = resolver_estavel(caminho, amb, Regra::SoCompartilhamentos);
  }
  const Veredito v = julgar(res.caminho, amb, r);
  switch (res.estado) {
    case Estado::Completo:
      if (v == Veredito::Dentro) return Aberto{std::move(*res.arquivo), std::move(res.caminho)};
      break;
    case Estado::Faltando:
      if (v == Veredito::Dentro) return Inalcancavel{res.erro};
      break;
    case Estado::Proibido:
      break;  // what is never touched is never handed out
    case Estado::Falhou: {
      // Any other failure leaves the rest of the path unknown: what the text
      // says after it proves nothing. Only a loop of links that never leaves
      // the roots is known to be inside.
      const bool laco_dentro =
          res.erro == ELOOP && std::all_of(res.links.begin(), res.links.end(),
                                           [&](const std::string& l) { return julgar(l, amb, r) == Veredito::Dentro; });
      if (laco_dentro) return Inalcancavel{ELOOP};
      break;
    }
  }
  return recusar(res.caminho, v);
}

LugarNaCerca abrir_lugar_na_cerca(std::string_view caminho, RaizesPermitidas& r, bool criar) {
  NaCerca n = abrir_na_cerca(caminho, r);
  if (auto* recusa = std::get_if<Recusado>(&n)) return std::move(*recusa);
  if (auto* a = std::get_if<Aberto>(&n)) {
    if (a->arquivo.pasta()) return Inalcancavel{EISDIR};
    const platform::Descritor& onde = a->arquivo.pasta_onde_achado();
    if (!onde || a->arquivo.nome_na_pasta().empty()) return Inalcancavel{ENOENT};
    platform::Descritor pasta(::fcntl(onde.get(), F_DUPFD_CLOEXEC, 0));
    if (!pasta) return Inalcancavel{errno};
    return LugarAberto{std::move(pasta), a->arquivo.nome_na_pasta(), std::move(a->canonico), true};
  }
  const int erro = std::get<Inalcancavel>(n).erro;
  if (!criar || erro != ENOENT || !caminho.starts_with('/') || exige_pasta(caminho)) return Inalcancavel{erro};
  // The file is gone: the folder its text names, walked as any path is, and
  // the name it would have there.
  const std::string lexico = platform::normalizar_lexico(caminho);
  const std::size_t barra = lexico.rfind('/');
  const std::string nome = lexico.substr(barra + 1);
  if (nome.empty() || nome == "." || nome == "..") return Inalcancavel{ENOENT};
  const std::string pai = barra == 0 ? std::string("/") : lexico.substr(0, barra);
  const Ambiente amb = ambiente(r);
  Resolvido res = resolver_estavel(pai, amb, Regra::Rede);
  if (res.estado == Estado::Proibido && julgar(platform::juntar_caminho(res.caminho, nome), amb, r) == Veredito::Dentro)
    res = resolver_estavel(pai, amb, Regra::SoCompartilhamentos);
  const std::string alvo = platform::juntar_caminho(res.caminho, nome);
  const Veredito v = julgar(alvo, amb, r);
  if (v != Veredito::Dentro) return recusar(alvo, v);
  if (res.estado != Estado::Completo) return Inalcancavel{res.erro ? res.erro : ENOENT};
  if (!res.arquivo->pasta()) return Inalcancavel{ENOTDIR};
  return LugarAberto{std::move(*res.arquivo).tomar(), nome, alvo, false};
}

std::optional<std::string> dentro_das_raizes(std::string_view caminho, RaizesPermitidas& r) {
  NaCerca n = abrir_na_cerca(caminho, r);
  if (auto* recusa = std::get_if<Recusado>(&n)) return std::move(recusa->texto);
  return std::nullopt;
}

std::variant<Aberto, SemAcesso> abrir_caminho(std::string_view caminho, RaizesPermitidas& r) {
  const Ambiente amb = ambiente(r);
  Resolvido res = resolver_estavel(caminho, amb, Regra::Rede);
  switch (res.estado) {
    case Estado::Completo:
      if (!amb.permite(res.caminho)) return SemAcesso{true, 0};
      return Aberto{std::move(*res.arquivo), std::move(res.caminho)};
    case Estado::Proibido:
      return SemAcesso{true, 0};
    case Estado::Faltando:
    case Estado::Falhou:
      break;
  }
  return SemAcesso{false, res.erro};
}

}  // namespace alcance
