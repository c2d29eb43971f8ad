#include "alcance/cerca.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "alcance/caminho.hpp"
#include "platform/log.hpp"
#include "prefs/dados.hpp"

namespace app_lib::alcance {

namespace {

constexpr std::size_t MAXIMO_DE_LINKS = 40;  // the kernel's own limit
constexpr std::size_t MAXIMO_DE_RECUSAS_LEMBRADAS = 500;

std::mutex trava_da_fonte;
std::function<std::string()> fonte_de_montagens;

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

// What the network rule needs, gathered once per question: the mount table,
// the working folder, and the mount points of the shares that hold a root.
struct Ambiente {
  std::vector<Montagem> montagens;
  std::string pasta;
  std::vector<std::string> compartilhamentos;

  PartesDeRede partes(std::string_view caminho) const { return partes_de_rede(caminho, montagens, pasta); }

  bool permite(std::string_view caminho) const {
    const PartesDeRede p = partes(caminho);
    if (p.tipo == PartesDeRede::Tipo::Local) return true;
    if (p.tipo == PartesDeRede::Tipo::Outro) return false;
    return std::find(compartilhamentos.begin(), compartilhamentos.end(), p.montagem) != compartilhamentos.end();
  }
};

Ambiente ambiente(RaizesPermitidas& r) {
  Ambiente a{montagens_atuais(), pasta_atual(), {}};
  std::lock_guard lk(r.trava);
  for (const auto* lista : {&r.arquivos, &r.pastas}) {
    for (const std::string& raiz : *lista) {
      PartesDeRede p = a.partes(raiz);
      if (p.tipo == PartesDeRede::Tipo::Compartilhamento) a.compartilhamentos.push_back(std::move(p.montagem));
    }
  }
  return a;
}

std::string juntar(const std::string& pasta, std::string_view nome) {
  std::string s = pasta;
  if (s.empty() || s.back() != '/') s += '/';
  s += nome;
  return s;
}

enum class Estado { Completo, Faltando, Proibido };

struct Resolvido {
  Estado estado;
  std::string caminho;
};

// realpath, one name at a time, asking the network rule before each name
// is looked up, so that neither the path nor a link in it makes the system
// contact a share that holds no allowed root.
Resolvido resolver(std::string_view caminho, const Ambiente& amb) {
  if (caminho.empty()) return {Estado::Faltando, std::string()};
  std::string atual = "/";
  if (!caminho.starts_with('/')) {
    if (amb.pasta.empty()) return {Estado::Faltando, normalizar_lexico(caminho)};
    atual = amb.pasta;
  }
  // The names still to walk, the next one last.
  std::vector<std::string> resto;
  auto empilhar = [&resto](std::string_view texto) {
    const Componentes c = componentes(texto);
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

  std::size_t links = 0;
  while (!resto.empty()) {
    const std::string nome = std::move(resto.back());
    resto.pop_back();
    if (nome == "..") {
      // `atual` holds no links, so its text parent is its real parent.
      atual = normalizar_lexico(atual + "/..");
      continue;
    }
    const std::string candidato = juntar(atual, nome);
    if (!amb.permite(candidato)) {
      // Named without touching it; any ".." that follows stays below it.
      const std::string depois = normalizar_lexico(o_resto());
      return {Estado::Proibido, depois.empty() ? candidato : juntar(candidato, depois)};
    }
    struct stat st {};
    if (::lstat(candidato.c_str(), &st) != 0) {
      resto.push_back(nome);
      return {Estado::Faltando, normalizar_lexico(juntar(atual, o_resto()))};
    }
    if (S_ISLNK(st.st_mode)) {
      std::string alvo(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
      const ssize_t n = ::readlink(candidato.c_str(), alvo.data(), alvo.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= alvo.size() || ++links > MAXIMO_DE_LINKS) {
        resto.push_back(nome);
        return {Estado::Faltando, normalizar_lexico(juntar(atual, o_resto()))};
      }
      alvo.resize(static_cast<std::size_t>(n));
      if (alvo.starts_with('/')) atual = "/";
      empilhar(alvo);
      continue;
    }
    if (!S_ISDIR(st.st_mode) && !resto.empty()) {
      resto.push_back(nome);
      return {Estado::Faltando, normalizar_lexico(juntar(atual, o_resto()))};
    }
    atual = candidato;
  }
  return {Estado::Completo, atual};
}

void registrar_recusa(const std::string& n) {
  std::lock_guard lk(recusadas.trava);
  if (recusadas.caminhos.size() > MAXIMO_DE_RECUSAS_LEMBRADAS) recusadas.caminhos.clear();
  if (recusadas.caminhos.insert(n).second) {
    plataforma::log_linha("[alcance] fora das raízes autorizadas: " + plataforma::escapar_controles(n));
  }
}

}  // namespace

void trocar_fonte_de_montagens(std::function<std::string()> fonte) {
  std::lock_guard lk(trava_da_fonte);
  fonte_de_montagens = std::move(fonte);
}

std::vector<Montagem> montagens_atuais() {
  std::function<std::string()> fonte;
  {
    std::lock_guard lk(trava_da_fonte);
    fonte = fonte_de_montagens;
  }
  if (fonte) return ler_mountinfo(fonte());
  return ler_mountinfo(prefs::ler_arquivo_de_dados("/proc/self/mountinfo").value_or(std::string()));
}

bool rede_permitida(std::string_view caminho, RaizesPermitidas& r) { return ambiente(r).permite(caminho); }

std::string normalizar(std::string_view caminho, RaizesPermitidas& r) {
  const Ambiente amb = ambiente(r);
  if (!amb.permite(caminho)) return normalizar_lexico(caminho);
  Resolvido res = resolver(caminho, amb);
  if (res.estado == Estado::Faltando && res.caminho.empty()) return normalizar_lexico(caminho);
  return std::move(res.caminho);
}

std::optional<std::string> dentro_das_raizes(std::string_view caminho, RaizesPermitidas& r) {
  const std::string n = normalizar(caminho, r);
  // A share mounted inside an allowed local folder is still a share the user
  // did not open: reading below it would reach the server.
  const Ambiente amb = ambiente(r);
  if (amb.partes(n).tipo == PartesDeRede::Tipo::Compartilhamento && !amb.permite(n)) {
    registrar_recusa(n);
    return std::string(REDE_NAO_ABERTA);
  }
  bool aceito = false;
  {
    std::lock_guard lk(r.trava);
    aceito = std::any_of(r.arquivos.begin(), r.arquivos.end(), [&](const auto& a) { return mesmo_caminho(n, a); }) ||
             std::any_of(r.pastas.begin(), r.pastas.end(), [&](const auto& p) { return dentro_de(n, p); });
  }
  if (aceito) return std::nullopt;
  registrar_recusa(n);
  return std::string(FORA_DAS_RAIZES);
}

}  // namespace app_lib::alcance
