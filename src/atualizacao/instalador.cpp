/*
 * Carries a verified package from the running program to dpkg across two processes.
 * entregar_ao_instalador verifies the bytes in memory, has gravar_pacote write them to a private
 * folder, starts the same binary in installer mode and ends the process. In the second process
 * modo_instalador waits for that end, checks the dependencies, runs the install command, removes
 * the package and may reopen the program. The two processes agree only through the argument list,
 * which argumentos_do_instalador builds and modo_instalador reads by index, so both must change
 * together.
 */
#include "atualizacao/instalador.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "atualizacao/assinatura.hpp"
#include "atualizacao/dependencias.hpp"
#include "atualizacao/sobras.hpp"
#include "atualizacao/textos.hpp"
#include "configuracao/configuracao.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/log.hpp"
#include "platform/processos.hpp"

namespace atualizacao {
namespace {

// Empty when the link cannot be read. readlink writes no terminator, so the text's length comes
// from n.
std::string programa_atual() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string s(buf, static_cast<std::size_t>(n));
  // A binary replaced while running is reported with this mark.
  constexpr std::string_view APAGADO = " (deleted)";
  if (s.ends_with(APAGADO)) s.resize(s.size() - APAGADO.size());
  return s;
}

// Without the program's own name, which comes first. The test matters because erasing the first
// element of an empty vector is undefined.
std::vector<std::string> argumentos_originais() {
  auto r = platform::linha_de_comando_do_processo();
  if (!r.empty()) r.erase(r.begin());
  return r;
}

// write may take only part of the bytes, so the loop drops what was taken and goes on with the
// rest; a signal's interruption is simply tried again.
platform::Feito escrever_tudo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return platform::falha(platform::mensagem_do_sistema(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Forces the data out to the device, so a write error the system had put off is reported here;
  // gravar_pacote does not look at the result of close.
  if (::fsync(fd) != 0) return platform::falha(platform::mensagem_do_sistema(errno));
  return {};
}

// Stops after the first block that passes teto, so a file that is too long comes back longer than
// teto instead of being cut to fit. A read error ends the loop as the end of the file does, so the
// caller has to judge the content, as gravar_pacote does through verificar_pacote.
std::optional<std::string> ler_tudo(const std::string& caminho, std::size_t teto) {
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string s;
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
    if (s.size() > teto) break;
  }
  ::close(fd);
  return s;
}

// rmdir removes only an empty folder, so one that holds anything besides the package stays. A path
// without a slash is left alone.
void remover_pasta_do_pacote(const std::string& pacote) {
  const auto barra = pacote.rfind('/');
  if (barra == std::string::npos) return;
  const std::string pasta = pacote.substr(0, barra);
  ::unlink(pacote.c_str());
  ::rmdir(pasta.c_str());
}

// A pidfd becomes readable when its process ends, so poll sleeps until then without a time limit.
// Where none can be had, because the kernel lacks the call or the process is already gone, signal
// 0 asks every 50 ms whether the pid exists; EPERM also means that it does.
void esperar_o_fim(long pid) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return;
  }
  while (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Lines carry the installer's and the system's words: made safe whole.
void registrar(const std::string& t) { platform::log_linha("[updater] " + platform::escapar_controles(t)); }

}  // namespace

// On success the folder belongs to the caller, who must remove it or pass it on; on failure it is
// removed here.
platform::Resultado<std::string, std::string> gravar_pacote(const Ajustes& a, const PacotePendente& p,
                                                            const std::string& pasta_temporaria) {
  const std::string& v = p.lancamento.versao;
  const std::string produto(configuracao::NOME_DO_PRODUTO);
  // mkdtemp replaces the six X in place, so modelo then names the real folder, such as
  // Kelvaro-1.4.0-updater-a1B2c3. nome_de_sobra recognises leftovers by this form, so a change
  // here needs one there.
  std::string modelo = pasta_temporaria + "/" + produto + "-" + v + "-updater-XXXXXX";
  if (!::mkdtemp(modelo.data())) return platform::falha(PACOTE_NAO_GRAVADO.com({platform::mensagem_do_sistema(errno)}));
  const std::string arquivo = modelo + "/" + produto + "-" + v + "-installer.deb";
  const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Kept first, because rmdir may overwrite errno.
    const int e = errno;
    ::rmdir(modelo.c_str());
    return platform::falha(PACOTE_NAO_GRAVADO.com({platform::mensagem_do_sistema(e)}));
  }
  auto escrito = escrever_tudo(fd, *p.bytes);
  ::close(fd);
  if (!escrito.ok()) {
    remover_pasta_do_pacote(arquivo);
    return platform::falha(PACOTE_NAO_GRAVADO.com({escrito.erro()}));
  }
  // What the installer reads is the file, so the file is what is checked.
  const auto lido = ler_tudo(arquivo, p.bytes->size());
  const auto conferido = lido ? verificar_pacote(a.chave_publica, p.lancamento.assinatura, *lido, v)
                              : platform::Feito(platform::falha(PACOTE_NAO_GRAVADO.com({arquivo})));
  if (!conferido.ok()) {
    remover_pasta_do_pacote(arquivo);
    return platform::falha(conferido.erro());
  }
  return arquivo;
}

// A trial run: the package is removed whatever the dependency check answers.
platform::Feito conferir_no_sistema(const Ajustes& a, const PacotePendente& p) {
  auto gravado = gravar_pacote(a, p, pasta_temporaria());
  if (!gravado.ok()) return platform::falha(gravado.erro());
  auto conferido = conferir_dependencias(gravado.valor());
  remover_pasta_do_pacote(gravado.valor());
  return conferido;
}

// For pid 4242, a restart, no test installer and the program /usr/bin/x with --a, this gives 4242,
// the package, 1, an empty text, /usr/bin/x, --a. Behind the binary and the flag the pid has index
// 2 and the program index 6. The empty text must stay, or the later indexes would shift.
std::vector<std::string> argumentos_do_instalador(long pid, const std::string& pacote, bool reiniciar,
                                                  const std::optional<std::string>& instalador,
                                                  const std::string& programa,
                                                  const std::vector<std::string>& argumentos) {
  std::vector<std::string> v{std::to_string(pid), pacote, reiniciar ? "1" : "0", instalador.value_or(""), programa};
  v.insert(v.end(), argumentos.begin(), argumentos.end());
  return v;
}

std::vector<std::string> comando_de_instalacao(const std::string& pacote, const std::string& instalador) {
  if (!instalador.empty()) return {instalador, pacote};
  return {"pkexec", "dpkg", "-i", pacote};
}

// Returns only on failure; success ends the process at the bottom.
platform::Feito entregar_ao_instalador(const Ajustes& a, const PacotePendente& p, bool reiniciar) {
  // Checked again before anything touches the disk: memory is not trusted
  // more than the network was.
  auto conferido = verificar_pacote(a.chave_publica, p.lancamento.assinatura, *p.bytes, p.lancamento.versao);
  if (!conferido.ok()) return conferido;
  auto gravado = gravar_pacote(a, p, pasta_temporaria());
  if (!gravado.ok()) return platform::falha(gravado.erro());
  const std::string& pacote = gravado.valor();
  const std::string programa = programa_atual();
  std::vector<std::string> argv{programa, std::string(ARGUMENTO_DO_INSTALADOR)};
  auto resto = argumentos_do_instalador(::getpid(), pacote, reiniciar, a.instalador, programa, argumentos_originais());
  argv.insert(argv.end(), resto.begin(), resto.end());
  // Until the installer has started, the folder is this process's to remove; afterwards
  // modo_instalador removes it.
  if (auto iniciado = platform::iniciar_solto(argv); !iniciado.ok()) {
    remover_pasta_do_pacote(pacote);
    return platform::falha(INSTALADOR_NAO_INICIOU.com({iniciado.erro()}));
  }
  // _exit runs no exit handlers or static destructors and leaves stdio buffers unwritten, so they
  // are flushed by hand.
  std::fflush(nullptr);
  ::_exit(0);
}

// Answers 2 for malformed arguments, 0 when the package was installed and 1 when it was not,
// whether or not the program could be reopened.
int modo_instalador(const std::vector<std::string>& argv) {
  // argv: binary, flag, pid, package, restart, installer, program, arguments…
  if (argv.size() < 7) return 2;
  char* fim = nullptr;
  const long pid = std::strtol(argv[2].c_str(), &fim, 10);
  // Text after the digits, as in 12x, leaves fim on the x and is refused; an empty text gives 0
  // and is refused too. Zero and negative values would make kill address process groups.
  if (!fim || *fim || pid <= 0) return 2;
  const std::string& pacote = argv[3];
  const bool reiniciar = argv[4] == "1";
  const std::string& instalador = argv[5];
  const std::vector<std::string> programa(argv.begin() + 6, argv.end());

  esperar_o_fim(pid);
  // Checked again just before root is asked for: the system may have
  // changed since the download, and dpkg would leave the package unpacked
  // and unconfigured rather than refuse it.
  const auto conferido = conferir_dependencias(pacote);
  // The starting 0 is no success: r is read below only after conferido has been found good.
  std::variant<int, std::string> r = 0;
  if (conferido.ok()) r = platform::rodar_e_esperar(comando_de_instalacao(pacote, instalador));
  remover_pasta_do_pacote(pacote);
  bool instalado = false;
  if (!conferido.ok()) {
    registrar("instalação recusada: " + conferido.erro());
  } else if (auto* erro = std::get_if<std::string>(&r)) {
    registrar("instalação falhou: " + *erro);
  } else if (const int codigo = std::get<int>(r); codigo != 0) {
    // pkexec answers 126 when the authorisation was refused or cancelled.
    registrar("instalação falhou: código " + std::to_string(codigo));
  } else {
    registrar("instalação concluída");
    instalado = true;
  }
  if (!reiniciar) return instalado ? 0 : 1;
  // The same program, installed or not, comes back as the user left it.
  std::vector<std::string> reabrir = programa;
  // A test's installer gets the program's path and arguments after the flag instead of the program
  // being started.
  if (!instalador.empty()) {
    reabrir = {instalador, "--relaunch"};
    reabrir.insert(reabrir.end(), programa.begin(), programa.end());
  }
  if (auto iniciado = platform::iniciar_solto(reabrir); !iniciado.ok())
    registrar("não deu para reabrir o programa: " + iniciado.erro());
  return instalado ? 0 : 1;
}

void reiniciar_sem_instalar(const Ajustes& a) {
  std::vector<std::string> argv{programa_atual()};
  // A test's installer stands for the relaunch too: no second program starts.
  if (a.instalador) argv = {*a.instalador, "--relaunch", programa_atual()};
  auto args = argumentos_originais();
  argv.insert(argv.end(), args.begin(), args.end());
  if (auto iniciado = platform::iniciar_solto(argv); !iniciado.ok())
    registrar("não deu para reabrir o programa: " + iniciado.erro());
}

}  // namespace atualizacao
