/*
 * Starts other programs with posix_spawnp and reduces the way they end to one number. The three
 * launchers share `iniciar`, which sets up the session and the output streams; the two that wait
 * then hand the pid to `esperar`, which reaps the child. `rodar_e_ler` drains the pipe before it
 * waits, because a child blocked on a full pipe would never exit. The last two functions start
 * nothing: they read this process's command line and search PATH.
 */
#include "platform/processos.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/erro_do_sistema.hpp"

extern char** environ;

namespace platform {
namespace {

// `saida`: a pipe's write end that becomes the child's standard output, its
// error stream then going to /dev/null.
std::variant<pid_t, std::string> iniciar(const std::vector<std::string>& argv, bool solto, bool calado = false,
                                         int saida = -1) {
  if (argv.empty()) return std::string("empty command");
  std::vector<char*> v;
  for (const auto& a : argv) v.push_back(const_cast<char*>(a.c_str()));
  // The pointers borrow the strings of `argv`, and the null marks the end of the list for
  // posix_spawnp.
  v.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (solto) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  if (calado) {
    // File actions run in the order added, so the error stream is copied from an output that
    // already points to /dev/null.
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
  } else if (saida >= 0) {
    posix_spawn_file_actions_adddup2(&acoes, saida, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int r = ::posix_spawnp(&pid, v[0], &acoes, &attr, v.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (r != 0) return mensagem_do_sistema(r);
  return pid;
}

int esperar(pid_t pid) {
  int status = 0;
  // A signal handled here can interrupt the wait, which then has to be repeated or the child would
  // stay unreaped.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 127;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

}  // namespace

Feito iniciar_solto(const std::vector<std::string>& argv) {
  auto r = iniciar(argv, true);
  if (auto* erro = std::get_if<std::string>(&r)) return falha(*erro);
  return {};
}

std::variant<int, std::string> rodar_e_esperar(const std::vector<std::string>& argv, bool calado) {
  auto r = iniciar(argv, false, calado);
  if (auto* erro = std::get_if<std::string>(&r)) return *erro;
  return esperar(std::get<pid_t>(r));
}

Resultado<Saida, std::string> rodar_e_ler(const std::vector<std::string>& argv, std::size_t teto) {
  int tubo[2];
  // Close-on-exec keeps both ends out of started programs; the child keeps only the copy made on
  // its standard output.
  if (::pipe2(tubo, O_CLOEXEC) != 0) return falha(mensagem_do_sistema(errno));
  // The parent's write end is closed right after this, as the read below meets end of file only
  // when no write end is left.
  auto r = iniciar(argv, false, false, tubo[1]);
  ::close(tubo[1]);
  if (auto* erro = std::get_if<std::string>(&r)) {
    ::close(tubo[0]);
    return falha(*erro);
  }
  const pid_t pid = std::get<pid_t>(r);
  Saida s;
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(tubo[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The chunk that would pass `teto` is dropped whole: with a limit of 10, 8 bytes held and 5
    // read, `texto` stays at 8.
    if (s.texto.size() + static_cast<std::size_t>(n) > teto) {
      s.cortada = true;
      ::kill(pid, SIGKILL);
      break;
    }
    s.texto.append(buf, static_cast<std::size_t>(n));
  }
  ::close(tubo[0]);
  s.codigo = esperar(pid);
  return s;
}

std::vector<std::string> linha_de_comando_do_processo() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  const std::string tudo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> r;
  std::size_t inicio = 0;
  // Each argument ends in a NUL, so two in a row yield an empty argument: "a\0\0b\0" gives "a", ""
  // and "b".
  while (inicio < tudo.size()) {
    std::size_t fim = tudo.find('\0', inicio);
    if (fim == std::string::npos) fim = tudo.size();
    r.push_back(tudo.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return r;
}

bool programa_no_path(const std::string& nome) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t inicio = 0;
  while (inicio <= p.size()) {
    auto fim = p.find(':', inicio);
    if (fim == std::string::npos) fim = p.size();
    const std::string pasta = p.substr(inicio, fim - inicio);
    if (!pasta.empty()) {
      const std::string c = pasta + "/" + nome;
      struct stat st{};
      // access alone would accept a folder, where X_OK means permission to search it.
      if (::stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(c.c_str(), X_OK) == 0) return true;
    }
    inicio = fim + 1;
  }
  return false;
}

}  // namespace platform
