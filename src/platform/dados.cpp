/*
 * Finds the per-user data folder, reads files from it under a size ceiling, and renames unreadable
 * ones out of the way. A read ends in bytes or in a reason, and the reason decides whether the
 * file must be set aside before the next write. Setting aside tries numbered names until one is
 * free, and logs the outcome.
 */
#include "platform/dados.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/caminhos.hpp"
#include "platform/descritor.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/leitura_limitada.hpp"
#include "platform/log.hpp"
#include "platform/pasta_pessoal.hpp"
#include "platform/renomear.hpp"

namespace platform {

namespace {

// The XDG base-directory rules ignore a relative XDG_DATA_HOME.
std::optional<std::string> base_de_dados() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg);
  auto home = pasta_pessoal();
  if (!home) return std::nullopt;
  return juntar_caminho(*home, ".local/share");
}

// Names tried after the plain one is taken within the same millisecond.
constexpr int SUFIXOS = 99;

// The name without its last extension; a name whose only dot leads it (and
// "..") has none.
std::string_view radical(std::string_view nome) {
  // "prefs.json" gives "prefs", "a.tar.gz" gives "a.tar", and ".env" stays whole because its only
  // dot is at position 0.
  const std::size_t ponto = nome.rfind('.');
  if (ponto == std::string_view::npos || ponto == 0 || nome == "..") return nome;
  return nome.substr(0, ponto);
}

std::int64_t milissegundos_agora() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  // A clock set before 1970 counts as 0, which keeps a minus sign out of the file name.
  if (t.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

std::optional<std::string> pasta_de_dados(std::string_view identificador) {
  auto base = base_de_dados();
  if (!base) return std::nullopt;
  std::string pasta = juntar_caminho(*base, identificador);
  // A folder that already exists counts as success and keeps its permissions; 0700 goes only to
  // the folders created here.
  if (g_mkdir_with_parents(pasta.c_str(), 0700) != 0) return std::nullopt;
  return pasta;
}

std::optional<std::string> caminho_de_dados(std::string_view identificador, std::string_view nome) {
  auto pasta = pasta_de_dados(identificador);
  if (!pasta) return std::nullopt;
  return juntar_caminho(*pasta, nome);
}

std::variant<std::string, SemDados> ler_dados_ate(const std::string& caminho, std::uint64_t teto) {
  struct stat antes {};
  // stat follows links, so a link to a regular file passes and a link to nothing is reported as
  // missing.
  if (::stat(caminho.c_str(), &antes) != 0) return errno == ELOOP ? SemDados::nao_regular : SemDados::ausente;
  if (!S_ISREG(antes.st_mode)) return SemDados::nao_regular;
  // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has just taken the file's place,
  // and O_NOCTTY keeps a terminal from becoming the controlling one.
  const Descritor fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  // ENXIO is what opening a socket gives.
  if (!fd) return errno == ELOOP || errno == ENXIO ? SemDados::nao_regular : SemDados::ausente;
  // Swapped in between the look and the open.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return SemDados::ausente;
  if (!S_ISREG(st.st_mode)) return SemDados::nao_regular;
  const auto tamanho = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  if (tamanho > teto) return SemDados::grande_demais;
  // The size from fstat is only a starting point: the file may grow during the read, so the
  // ceiling is checked again on the result.
  auto lido = ler_ate_o_teto(fd.get(), tamanho, teto);
  if (!lido.ok()) return SemDados::ausente;
  LidoAteOTeto& bytes = lido.valor();
  if (bytes.passou_do_teto) return SemDados::grande_demais;
  return std::move(bytes.bytes);
}

bool deve_guardar_de_lado(SemDados sem) { return sem == SemDados::nao_regular || sem == SemDados::grande_demais; }

std::optional<std::string> ler_arquivo_de_dados(const std::string& caminho, std::uint64_t teto) {
  auto lido = ler_dados_ate(caminho, teto);
  if (auto* bytes = std::get_if<std::string>(&lido)) return std::move(*bytes);
  return std::nullopt;
}

std::optional<std::string> guardar_de_lado(const std::string& caminho, std::string_view etiqueta) {
  return guardar_de_lado(caminho, etiqueta, milissegundos_agora());
}

std::optional<std::string> guardar_de_lado(const std::string& caminho, std::string_view etiqueta,
                                           std::int64_t milissegundos) {
  const std::size_t barra = caminho.rfind('/');
  // The folder keeps its trailing slash, so "/d/prefs.json" splits into "/d/" and "prefs.json"; a
  // bare name gives an empty folder and stays relative.
  const std::string pasta = barra == std::string::npos ? std::string() : caminho.substr(0, barra + 1);
  const std::string_view nome = barra == std::string::npos ? std::string_view(caminho)
                                                           : std::string_view(caminho).substr(barra + 1);
  const std::string base = pasta + std::string(radical(nome)) + ".corrompido-" + std::to_string(milissegundos);
  const std::string prefixo = "[" + std::string(etiqueta) + "] ";

  // Starting at EEXIST lets the loop begin. Only a taken name leads to another try, up to 100
  // names in all; other errors stop it at once.
  int erro = EEXIST;
  for (int n = 0; n <= SUFIXOS && erro == EEXIST; ++n) {
    const std::string novo = base + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".json";
    erro = renomear_sem_substituir(caminho, novo);
    if (erro == 0) {
      log_linha(prefixo + "ilegível guardado de lado: " + escapar_controles(novo));
      return novo;
    }
  }
  log_linha(prefixo + "ilegível e não renomeado (" + texto_do_sistema(erro) +
                        "): " + escapar_controles(caminho));
  return std::nullopt;
}

}  // namespace platform
