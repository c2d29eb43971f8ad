/*
 * Takes an editor from a stored or requested record to a running process, in three calls made in
 * order. resolver_editor picks the record and checks it against the disk as it is now;
 * plano_de_lancamento turns that record, a file and a line into a plan of program, arguments and
 * environment changes; lancar logs the plan and spawns it. The plan is a plain value, and the
 * later steps do not repeat the folder and terminal checks of the first, so a record should pass
 * through resolver_editor before it is planned.
 */
#include "editor/lancamento.hpp"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "editor/entrada_desktop.hpp"
#include "editor/identificar.hpp"
#include "editor/linha.hpp"
#include "editor/textos.hpp"
#include "platform/ambiente.hpp"
#include "platform/caminho.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

extern char** environ;

namespace editor {

namespace {

// Indexed by the value of ModoDeLancamento, so the order here must follow the enum.
constexpr std::string_view NOMES_DOS_MODOS[] = {"Argv", "OpenA", "Url"};

// Folds ASCII letters only. The size test comes first because std::equal is given no end for b.
bool igual_sem_caixa(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}


// A stored program picked by hand, checked as the chooser checked it; its
// id ties it to the path it was picked at.
std::optional<EditorEscolhido> reidentificar_custom(const EditorEscolhido& c, const std::vector<std::string>& grav) {
  if (!c.caminho.starts_with('/')) return std::nullopt;
  const auto real = canonico(c.caminho);
  // The id is derived from the resolved path, so a link that now leads elsewhere yields another id
  // and the record is dropped.
  if (!real || id_custom(*real) != c.id) return std::nullopt;
  auto r = validar_programa(*real, grav);
  auto* e = std::get_if<EditorEscolhido>(&r);
  if (!e || e->id != c.id) return std::nullopt;
  return *e;
}

bool ids_iguais_sem_caixa(const std::string& a, const std::string& b) { return igual_sem_caixa(a, b); }

// Whether an entry's env prefix may not set `nome` to `valor`. The loader's
// variables load code into the editor before it runs a line of its own; no
// entry has a reason to set them.
bool variavel_recusada(const std::string& nome, const std::string& valor, const std::vector<std::string>& gravaveis) {
  return nome.starts_with("LD_") || menciona_pasta_gravavel(valor, gravaveis);
}

}  // namespace

std::variant<EditorEscolhido, ErroEditor> resolver_editor(Estado& e, const std::optional<EditorEscolhido>& armazenado,
                                                          const std::optional<std::string>& com) {
  EditorEscolhido candidato;
  if (com) {
    auto achado = procurar_editor(e, *com, armazenado);
    if (auto* erro = std::get_if<ErroEditor>(&achado)) return *erro;
    candidato = std::get<EditorEscolhido>(std::move(achado));
  } else {
    if (!armazenado) return ErroEditor::nao_configurado();
    candidato = *armazenado;
  }
  // Refused before any scan is made; the test is repeated below because the path may by then be a
  // different one.
  if (auto erro = recusar_extensao(candidato.caminho)) return *erro;
  const Fontes fontes = e.fontes();
  EditorEscolhido r;
  if (candidato.id.starts_with("custom:")) {
    auto novo = reidentificar_custom(candidato, fontes.pastas_gravaveis);
    if (!novo) return ErroEditor::nao_encontrado(candidato.nome);
    r = std::move(*novo);
  } else {
    std::optional<EditorDetectado> do_cache, de_agora;
    for (const EditorDetectado& d : detectar_editores(e, false))
      if (d.id == candidato.id) {
        do_cache = d;
        break;
      }
    for (const EditorDetectado& d : varrer_editores(fontes))
      if (ids_iguais_sem_caixa(d.id, candidato.id)) {
        de_agora = d;
        break;
      }
    // Being found in one of the two lists is enough. A cached record replaces the candidate, but
    // the path of the fresh scan wins over both, since the editor may have moved since the cache
    // was filled.
    if (!do_cache && !de_agora) return ErroEditor::nao_encontrado(candidato.nome);
    r = do_cache ? escolhido_de(*do_cache) : candidato;
    if (de_agora) r.caminho = de_agora->caminho;
  }
  if (auto erro = recusar_extensao(r.caminho)) return *erro;
  // stat follows links, so a link whose target is gone counts as not found.
  struct stat st {};
  if (!r.caminho.starts_with('/') || ::stat(r.caminho.c_str(), &st) != 0) return ErroEditor::nao_encontrado(r.nome);
  if (extensao_desktop(r.caminho)) {
    const auto entrada = ler_arquivo_desktop(r.caminho);
    if (!entrada || !achar_programa(entrada->args.front(), arquivo_existente)) return ErroEditor::nao_encontrado(r.nome);
    // The entry may have changed since it was listed or picked.
    if (entrada_menciona_pasta_gravavel(*entrada, fontes.pastas_gravaveis))
      return ErroEditor::editor_invalido(std::string(std::string_view(PASTA_GRAVAVEL)));
  }
  // Judged on what will run: the program a desktop entry starts, with every
  // link on the way resolved, as well as the file the record names.
  const auto programa = programa_que_roda(r.caminho);
  // Both are tested because either one decides what runs: the entry file names the program, and
  // the program is what gets executed.
  if (em_pasta_gravavel(r.caminho, fontes.pastas_gravaveis) ||
      (programa && em_pasta_gravavel(*programa, fontes.pastas_gravaveis)))
    return ErroEditor::editor_invalido(std::string(std::string_view(PASTA_GRAVAVEL)));
  if (auto erro = recusar_programa_de_terminal(r.caminho, fontes)) return *erro;
  return r;
}

PlanoDeLancamento plano_de_lancamento(const EditorEscolhido& editor, const std::string& caminho, std::uint32_t linha,
                                      const std::optional<std::string>& raiz,
                                      const std::vector<std::string>& gravaveis) {
  PlanoDeLancamento p;
  // Inside an AppImage these point at the image's own libraries, which the
  // editor must not load.
  if (const char* ai = std::getenv("APPIMAGE"); ai && g_utf8_validate(ai, -1, nullptr))
    p.remover = {"LD_LIBRARY_PATH", "APPDIR", "APPIMAGE", "GIO_MODULE_DIR", "GTK_PATH"};
  // What the program set for its own windows is not the user's environment.
  for (std::string& v : platform::variaveis_proprias())
    if (std::find(p.remover.begin(), p.remover.end(), v) == p.remover.end()) p.remover.push_back(std::move(v));

  // Falls back to the bare path when line arguments are not wanted, when the editor cannot open at
  // a line, or when its family has no form for this file name.
  const auto na_linha = [&](bool pode) {
    std::optional<std::vector<std::string>> a;
    if (pode && editor.abre_na_linha) a = argumentos_na_linha(editor.familia, caminho, linha, raiz);
    return a.value_or(std::vector<std::string>{caminho});
  };

  // Slashes are trimmed for the test only, so "/x/Y.app/" is recognised while the argument keeps
  // the path as recorded.
  std::string_view aparado = editor.caminho;
  while (aparado.ends_with('/')) aparado.remove_suffix(1);
  if (aparado.size() >= 4 && igual_sem_caixa(aparado.substr(aparado.size() - 4), ".app")) {
    p.modo = ModoDeLancamento::OpenA;
    p.programa = "/usr/bin/open";
    p.argumentos = {"-a", editor.caminho, caminho};
    return p;
  }
  if (!extensao_desktop(editor.caminho)) {
    p.programa = editor.caminho;
    p.argumentos = na_linha(true);
    return p;
  }
  const auto entrada = ler_arquivo_desktop(editor.caminho);
  const auto programa = entrada ? achar_programa(entrada->args.front(), arquivo_existente) : std::nullopt;
  // The entry can vanish between the check and this read. The plan then has an empty program,
  // which posix_spawn cannot start, so the failure surfaces as lancar's error.
  if (!programa) {
    p.argumentos = {caminho};
    return p;
  }
  const std::vector<std::string> lista = na_linha(!entrada->flatpak);
  p.programa = *programa;
  bool posto = false;
  for (std::size_t i = 1; i < entrada->args.size(); ++i) {
    const char c = entrada->codigos[i];
    if (c == '\0') {
      p.argumentos.push_back(entrada->args[i]);
    } else if (!posto && (c == 'f' || c == 'F' || c == 'u' || c == 'U')) {
      p.argumentos.insert(p.argumentos.end(), lista.begin(), lista.end());
      posto = true;
    }
  }
  // An entry without a file code would otherwise start the editor with no file.
  if (!posto) p.argumentos.insert(p.argumentos.end(), lista.begin(), lista.end());
  for (const auto& [nome, valor] : entrada->env)
    if (!variavel_recusada(nome, valor, gravaveis)) p.definir.emplace_back(nome, valor);
  return p;
}

std::string linha_de_log(const PlanoDeLancamento& plano) {
  std::string s = "[editor] ";
  s += NOMES_DOS_MODOS[static_cast<std::size_t>(plano.modo)];
  s += ' ';
  s += platform::texto_do_caminho(plano.programa);
  s += ' ';
  for (std::size_t i = 0; i < plano.argumentos.size(); ++i) {
    if (i) s += ' ';
    s += platform::texto_do_caminho(plano.argumentos[i]);
  }
  if (plano.endereco) s += *plano.endereco;
  return s;
}

std::optional<ErroEditor> lancar(PlanoDeLancamento plano) {
  // Logged before the mode test and the spawn, so a launch that fails leaves its line too.
  platform::log_linha(platform::escapar_controles(linha_de_log(plano)));
  if (plano.modo == ModoDeLancamento::Url)
    return ErroEditor::falha_ao_lancar(platform::texto_do_caminho(plano.programa), std::string(std::string_view(SO_NO_MACOS)));

  // The child's environment: ours, less what is to go, with the entry's own.
  std::vector<std::string> ambiente;
  for (char** v = environ; v && *v; ++v) {
    const std::string_view par(*v);
    const std::string_view nome = par.substr(0, par.find('='));
    // Names about to be set are dropped from the copy as well, otherwise the child would receive
    // the same variable twice.
    const bool sai = std::any_of(plano.remover.begin(), plano.remover.end(), [&](const std::string& r) { return r == nome; }) ||
                     std::any_of(plano.definir.begin(), plano.definir.end(), [&](const auto& d) { return d.first == nome; });
    if (!sai) ambiente.emplace_back(par);
  }
  for (const auto& [nome, valor] : plano.definir) ambiente.push_back(nome + "=" + valor);
  // envp and argv hold pointers into ambiente and plano, so neither may change from here until the
  // spawn returns.
  std::vector<char*> envp;
  for (std::string& s : ambiente) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{plano.programa.data()};
  for (std::string& a : plano.argumentos) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acoes;
  posix_spawnattr_t atributos;
  posix_spawn_file_actions_init(&acoes);
  posix_spawnattr_init(&atributos);
  // File actions run in the child in the order they are added: descriptors 0 to 2 are replaced
  // first, then everything from 3 up is closed.
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&acoes, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // Whatever descriptor some library opened without close-on-exec stays ours.
  posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
  if (plano.pasta_de_trabalho) posix_spawn_file_actions_addchdir_np(&acoes, plano.pasta_de_trabalho->c_str());
  sigset_t vazio, todos;
  sigemptyset(&vazio);
  sigfillset(&todos);
  // Blocked and ignored signals survive an exec, so the editor would inherit the host's. It starts
  // with nothing blocked and default handling instead, and its new session keeps it off the host's
  // terminal.
  posix_spawnattr_setsigmask(&atributos, &vazio);
  posix_spawnattr_setsigdefault(&atributos, &todos);
  posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // No PATH search is done here, so programa must already be a path. The error comes back as the
  // return value, not in errno.
  const int erro = ::posix_spawn(&pid, plano.programa.c_str(), &acoes, &atributos, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  posix_spawnattr_destroy(&atributos);
  if (erro != 0)
    return ErroEditor::falha_ao_lancar(platform::texto_do_caminho(plano.programa), platform::texto_do_sistema(erro));
  // Without a wait the ended editor would stay a zombie. Reached only after a successful spawn:
  // with pid still 0, waitpid would collect any child in the host's process group.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  // Means that the process was started, not that the editor opened the file.
  return std::nullopt;
}

}  // namespace editor
