/*
 * Decides whether writing to a path must be denied because it is, or leads to, a shell, tool or
 * repository file that other programs act on. The path is made canonical once, then tested in
 * rising order of cost: names denied at any depth, names under the home folder and the XDG
 * folders, the real places of those names, and last other hard links to the same file. The first
 * match ends the question. The three tables feed both the verdict and the list of patterns, so an
 * entry added to one of them reaches both. The allowed roots are passed along for the canonical
 * form, not as a permission to write.
 */
#include "alcance/escrita_negada.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/caminho.hpp"
#include "alcance/cerca.hpp"
#include "alcance/unicode.hpp"
#include "platform/caminhos.hpp"
#include "platform/log.hpp"
#include "platform/pasta_pessoal.hpp"

namespace alcance {

// Paths relative to the home folder, matched whole: ".bashrc" denies ~/.bashrc but not
// ~/.bashrc.old. The array size must grow with each new entry, and a size larger than the list
// would leave empty entries at the end.
const std::array<std::string_view, 36> ARQUIVOS_DO_HOME{".bashrc",
                                                        ".zshrc",
                                                        ".bash_profile",
                                                        ".zprofile",
                                                        ".profile",
                                                        ".zshenv",
                                                        ".zlogin",
                                                        ".netrc",
                                                        ".bash_login",
                                                        ".bash_logout",
                                                        ".zlogout",
                                                        ".cshrc",
                                                        ".tcshrc",
                                                        ".kshrc",
                                                        ".mkshrc",
                                                        ".bash_aliases",
                                                        ".xprofile",
                                                        ".xinitrc",
                                                        ".xsession",
                                                        ".xsessionrc",
                                                        ".pam_environment",
                                                        ".vimrc",
                                                        ".gvimrc",
                                                        ".exrc",
                                                        ".emacs",
                                                        ".tmux.conf",
                                                        ".gitconfig",
                                                        ".git-credentials",
                                                        ".npmrc",
                                                        ".pypirc",
                                                        ".pgpass",
                                                        ".cargo/env",
                                                        ".cargo/config",
                                                        ".cargo/config.toml",
                                                        ".cargo/credentials",
                                                        ".cargo/credentials.toml"};

// Each entry denies the folder itself and whatever lies below it, compared by whole components:
// ".config/git" covers ~/.config/git/ignore but not ~/.config/gitk.
const std::array<std::string_view, 27> PASTAS_DO_HOME{".ssh",
                                                      ".gnupg",
                                                      ".aws",
                                                      ".azure",
                                                      ".kube",
                                                      ".docker",
                                                      ".config/git",
                                                      ".config/fish",
                                                      ".config/gh",
                                                      ".config/gcloud",
                                                      ".config/autostart",
                                                      ".config/autostart-scripts",
                                                      ".config/plasma-workspace/env",
                                                      ".config/systemd/user",
                                                      ".config/environment.d",
                                                      ".local/share/applications",
                                                      ".bashrc.d",
                                                      ".oh-my-zsh",
                                                      ".vim",
                                                      ".config/nvim",
                                                      ".config/powershell",
                                                      "Library/LaunchAgents",
                                                      "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup",
                                                      "Documents/PowerShell",
                                                      "Documents/WindowsPowerShell",
                                                      "OneDrive/Documents/PowerShell",
                                                      "OneDrive/Documents/WindowsPowerShell"};

// Matched as a run of neighbouring components anywhere in the path, inside the home folder or not:
// /srv/p/node_modules/.bin/x is denied, /srv/p/node_modules/x/.bin is not.
const std::array<std::string_view, 4> NOMES_EM_QUALQUER_NIVEL{".git", ".hg", ".svn", "node_modules/.bin"};

namespace {

// An inode number is unique only within its file system, hence the device beside it. The link
// count stays out of the comparison, since it can change between two stat calls on the same file.
struct Identidade {
  dev_t dispositivo = 0;
  ino_t indice = 0;
  nlink_t ligacoes = 0;
  bool operator==(const Identidade& o) const { return dispositivo == o.dispositivo && indice == o.indice; }
};

// Links followed; a folder has none (it cannot be a hard link).
std::optional<Identidade> identidade(const std::string& caminho) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return Identidade{st.st_dev, st.st_ino, st.st_nlink};
}

// Unlike normalizar, gives nothing for a path that does not exist, so a table entry absent from
// the disk is skipped. realpath allocates the text with malloc, which is why free releases it.
std::optional<std::string> canonico(const std::string& caminho) {
  std::unique_ptr<char, decltype(&std::free)> r(::realpath(caminho.c_str(), nullptr), &std::free);
  if (!r) return std::nullopt;
  return std::string(r.get());
}

// The path as comparable keys, with "/" first when it is absolute, so that a relative path never
// matches an absolute base: "/home/u/.SSH" gives "/", "home", "u", ".ssh".
std::vector<std::string> chaves(std::string_view caminho) {
  const platform::Componentes c = platform::componentes(caminho);
  std::vector<std::string> k;
  k.reserve(c.nomes.size() + 1);
  if (c.absoluto) k.emplace_back("/");
  for (std::string_view n : c.nomes) k.push_back(chave_do_componente(n));
  return k;
}

// `de` must not exceed v.size(): the subtraction is unsigned and would wrap. An empty `partes`
// matches everything, which relativo_a has to rule out for its base.
bool comeca_com(const std::vector<std::string>& v, std::size_t de, const std::vector<std::string>& partes) {
  if (v.size() - de < partes.size()) return false;
  for (std::size_t i = 0; i < partes.size(); ++i)
    if (v[de + i] != partes[i]) return false;
  return true;
}

// A file name may hold line breaks and other control characters, so it is escaped before it enters
// the log.
void registrar(std::string_view texto, const std::string& n) {
  platform::log_linha(std::string(texto) + " (" + platform::escapar_controles(n) + ")");
}

// Looks in one denied folder for another name of the target file. The entry count belongs to the
// object and is shared by all levels of the recursion, so a separate folder needs a new object to
// start from zero.
class BuscaDeLigacao {
 public:
  explicit BuscaDeLigacao(const Identidade& alvo) : alvo_(alvo) {}

  // Depth first, at most ENTRADAS_POR_PASTA_NEGADA entries in all.
  bool achar(const std::string& pasta, int nivel) {
    // A link given as the starting folder is followed here, so a denied folder that is itself a
    // link is searched at its target. A missing folder simply holds no match.
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    // Once fdopendir succeeds the stream owns the descriptor and closedir closes it; only this
    // failure path closes it by hand.
    if (!d) {
      ::close(fd);
      return false;
    }
    bool achou = false;
    while (!achou && !esgotada_) {
      errno = 0;
      const dirent* e = ::readdir(d);
      if (!e) break;
      const std::string_view nome = e->d_name;
      if (nome == "." || nome == "..") continue;
      // "." and ".." are not counted. The first entry over the limit is not examined, and the flag
      // it sets also ends the loops of the folders above, so false means not found within the
      // limits.
      if (++contadas_ > ENTRADAS_POR_PASTA_NEGADA) {
        esgotada_ = true;
        break;
      }
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // A symbolic link has an inode of its own and is no hard link to the target; passing over it
      // also keeps the descent from going round in a loop.
      if (S_ISLNK(st.st_mode)) continue;
      if (S_ISDIR(st.st_mode)) {
        // The starting folder is level 0. Each level keeps its folder open while it descends, so
        // this limit also bounds the descriptors held at once, to one more than its value.
        if (nivel + 1 <= NIVEIS_ABAIXO_DA_PASTA_NEGADA) achou = achar(platform::juntar_caminho(pasta, nome), nivel + 1);
        continue;
      }
      achou = st.st_dev == alvo_.dispositivo && st.st_ino == alvo_.indice;
    }
    ::closedir(d);
    return achou;
  }

 private:
  Identidade alvo_;
  int contadas_ = 0;
  bool esgotada_ = false;
};

// One entry of a table at one place: under the home folder, or, for an entry
// under ~/.config or ~/.local/share, under the folder the XDG variable puts
// in its place, where the desktop and the tools then look for it.
struct LugarNegado {
  // The base is owned, while the entry is only a view into one of the constant tables, which
  // outlive every LugarNegado.
  std::string base;
  std::string_view entrada;
  std::string caminho() const { return platform::juntar_caminho(base, entrada); }
};

struct PastaXdg {
  const char* variavel;
  std::string_view no_home;  // the default, relative to home, with its "/"
};
constexpr PastaXdg PASTAS_XDG[] = {{"XDG_CONFIG_HOME", ".config/"}, {"XDG_DATA_HOME", ".local/share/"}};

// The home places come first and are never dropped: when an XDG variable points elsewhere, its
// places are added and the default ones stay denied.
template <std::size_t N>
std::vector<LugarNegado> lugares_negados(const std::array<std::string_view, N>& tabela, const std::string& home,
                                         alcance::RaizesPermitidas& r) {
  std::vector<LugarNegado> v;
  v.reserve(N);
  for (std::string_view entrada : tabela) v.push_back({home, entrada});
  for (const PastaXdg& x : PASTAS_XDG) {
    // The base-directory rules ignore a relative value.
    const char* valor = std::getenv(x.variavel);
    // An empty value fails this test as well, and the default place then stands alone.
    if (!valor || valor[0] != '/') continue;
    std::string base = alcance::normalizar(valor, r);
    const std::string_view padrao = x.no_home.substr(0, x.no_home.size() - 1);
    // Both sides are made canonical, so ~/.config being a link to the folder named in the variable
    // counts as the same place and is not listed twice.
    if (platform::mesmo_caminho(base, alcance::normalizar(platform::juntar_caminho(home, padrao), r)))
      continue;  // the default place: already covered
    // Only entries under the default folder move with it. With XDG_CONFIG_HOME=/srv/cfg,
    // ".config/git" becomes "git" under /srv/cfg, while ".ssh" adds nothing. The "/" kept in
    // no_home stops a name such as ".configx" from matching.
    for (std::string_view entrada : tabela)
      if (alcance::minusculas(entrada).starts_with(x.no_home)) v.push_back({base, entrada.substr(x.no_home.size())});
  }
  return v;
}

}  // namespace

// Canonical like the path under test, because relativo_a compares components and would miss a home
// folder reached through a link.
std::optional<std::string> pasta_pessoal(alcance::RaizesPermitidas& r) {
  auto home = platform::pasta_pessoal();
  if (!home) return std::nullopt;
  return alcance::normalizar(*home, r);
}

// Folds spellings that Windows-style file systems treat as one name: case, a stream suffix after
// ":", and trailing dots or spaces. ".SSH. " and ".ssh:x" both give ".ssh"; a component of dots
// alone gives an empty key.
std::string chave_do_componente(std::string_view componente) {
  std::string k = alcance::minusculas(componente);
  if (k == "/") return k;
  // The cut comes before the trimming, so dots or spaces that stood before the colon go too:
  // ".ssh. :x" becomes ".ssh. " and then ".ssh".
  if (const auto dois_pontos = k.find(':'); dois_pontos != std::string::npos) k.resize(dois_pontos);
  while (!k.empty() && (k.back() == '.' || k.back() == ' ')) k.pop_back();
  return k;
}

// Only lowers the case and splits: "node_modules/.bin" gives "node_modules" and ".bin". A table
// entry must therefore have no colon, no trailing dot or space and no slash at either end, or its
// parts would never equal the keys of a path.
std::vector<std::string> partes_do_padrao(std::string_view entrada) {
  std::vector<std::string> partes;
  std::size_t i = 0;
  for (;;) {
    const std::size_t fim = entrada.find('/', i);
    partes.push_back(alcance::minusculas(entrada.substr(i, fim == std::string_view::npos ? fim : fim - i)));
    if (fim == std::string_view::npos) break;
    i = fim + 1;
  }
  return partes;
}

// What remains of the path below the base, as keys: "/home/u/.Cargo/env" against "/home/u" gives
// ".cargo" and "env". The base itself gives an empty list, a path outside it gives nothing, and
// the two must not be confused.
std::optional<std::vector<std::string>> relativo_a(std::string_view caminho, std::string_view base) {
  const std::vector<std::string> b = chaves(base);
  // An empty base would be a prefix of every path, so it is turned away first.
  if (b.empty()) return std::nullopt;
  std::vector<std::string> c = chaves(caminho);
  if (!comeca_com(c, 0, b)) return std::nullopt;
  c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(b.size()));
  return c;
}

bool escrita_negada(std::string_view caminho, alcance::RaizesPermitidas& r) {
  const std::optional<std::string> home = pasta_pessoal(r);
  const std::string n = alcance::normalizar(caminho, r);

  std::vector<std::string> nomes = chaves(n);
  if (!nomes.empty() && nomes.front() == "/") nomes.erase(nomes.begin());
  // Runs before the home folder is needed, so these names are denied even when no home folder is
  // known.
  for (std::string_view entrada : NOMES_EM_QUALQUER_NIVEL) {
    const std::vector<std::string> partes = partes_do_padrao(entrada);
    for (std::size_t i = 0; i < nomes.size(); ++i)
      if (comeca_com(nomes, i, partes)) return true;
  }
  if (!home) return false;
  const std::vector<LugarNegado> arquivos = lugares_negados(ARQUIVOS_DO_HOME, *home, r);
  const std::vector<LugarNegado> pastas = lugares_negados(PASTAS_DO_HOME, *home, r);

  // Compares names only, so it also catches a denied file that does not exist yet, which the
  // realpath test further down cannot. A file must match to its last component; a folder needs
  // only the leading ones.
  for (const LugarNegado& l : arquivos)
    if (const auto resto = relativo_a(n, l.base); resto && *resto == partes_do_padrao(l.entrada)) return true;
  for (const LugarNegado& l : pastas)
    if (const auto resto = relativo_a(n, l.base); resto && comeca_com(*resto, 0, partes_do_padrao(l.entrada)))
      return true;

  // The real places: a denied name that is itself a link takes its target
  // with it, and a path written differently still reaches it.
  for (const LugarNegado& l : arquivos)
    if (const auto c = canonico(l.caminho()); c && platform::mesmo_caminho(*c, n)) return true;
  for (const LugarNegado& l : pastas)
    if (const auto c = canonico(l.caminho()); c && platform::dentro_de(n, *c)) return true;

  // A missing file or a folder has no identity, and a link count of 1 means there is no other name
  // to find, so most writes end here without walking the denied folders.
  const std::optional<Identidade> eu = identidade(n);
  if (!eu || eu->ligacoes <= 1) return false;
  for (const LugarNegado& l : arquivos) {
    // A table entry missing from the disk gives nothing, which never equals `eu`, known to hold a
    // value here.
    if (identidade(l.caminho()) == eu) {
      registrar("[escrita] negado: hardlink de um item do $HOME", n);
      return true;
    }
  }
  for (const LugarNegado& l : pastas) {
    // A new search for each folder, so one with many entries does not use up the count of the
    // next.
    if (BuscaDeLigacao(*eu).achar(l.caminho(), 0)) {
      registrar("[escrita] negado: hardlink de um arquivo de pasta negada", n);
      return true;
    }
  }
  return false;
}

std::vector<std::string> padroes_negados() {
  std::vector<std::string> p;
  p.reserve(ARQUIVOS_DO_HOME.size() + PASTAS_DO_HOME.size() + NOMES_EM_QUALQUER_NIVEL.size());
  for (std::string_view e : ARQUIVOS_DO_HOME) p.push_back("~/" + std::string(e));
  for (std::string_view e : PASTAS_DO_HOME) p.push_back("~/" + std::string(e) + "/**");
  for (std::string_view e : NOMES_EM_QUALQUER_NIVEL) p.push_back("**/" + std::string(e) + "/**");
  return p;
}

}  // namespace alcance
