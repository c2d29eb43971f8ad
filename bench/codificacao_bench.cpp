// Decoding and reading speed against a yardstick: decodificar_bytes on 25 MiB
// of UTF-8 and on 25 MiB of windows-1252, and ler_arquivo_de_texto on files of
// those bytes (the whole payload: read, hash, decoding, line endings, flags),
// each compared with `sha256sum` of the same file in the same run (an
// external command, so its time includes starting the process and reading
// the cached file). The goal is a ratio under 3.
//
//   bench_codificacao [REPETICOES]
//
// Prints, per buffer, the median time of each side and their ratio, and the
// first run's time apart: it alone pays for fresh memory from the system
// (page faults), which later runs get back from the allocator. With
// KELVARO_BENCH_SMOKE=1: 1 MiB buffers, one run each, no sha256sum.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alcance/leitura.hpp"
#include "codificacao/codificar.hpp"
#include "codificacao/decodificar.hpp"

namespace {

using namespace codificacao;
using Relogio = std::chrono::steady_clock;

// Smoke mode only shows the measure still runs: a small buffer, once, and
// no yardstick.
const bool FUMACA = [] {
  const char* v = std::getenv("KELVARO_BENCH_SMOKE");
  return v && std::string(v) == "1";
}();
const std::size_t TAMANHO = (FUMACA ? 1u : 25u) * 1024 * 1024;

// Prose with accented letters on most lines, as a European-language text
// file has; repeated up to the size.
std::string texto_de_amostra() {
  const std::string linhas =
      "A ação do coração é rápida; não há miséria nem pérola, só café e pão.\n"
      "int main(int argc, char** argv) { return processar(argc, argv); }\n"
      "Le cœur a ses raisons que la raison ne connaît point. Où est-il?\n"
      "Über die Brücke gehen Mädchen und Jungen; größere Straßen führen.\n"
      "    // configuração padrão: nenhum parâmetro é obrigatório aqui\n";
  std::string t;
  t.reserve(TAMANHO + linhas.size());
  while (t.size() < TAMANHO) t += linhas;
  return t;
}

// Cuts at a line end at or below TAMANHO, then pads with ASCII to exactly
// TAMANHO, so no multi-byte character is cut.
std::string no_tamanho(std::string s) {
  s.resize(s.rfind('\n', TAMANHO) + 1);
  s.append(TAMANHO - s.size(), '.');
  return s;
}

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<double> tempos_de_decodificacao(const std::string& bytes, int repeticoes, std::string& nome) {
  std::vector<double> tempos;
  for (int i = 0; i < repeticoes; ++i) {
    std::string copia = bytes;  // decodificar_bytes takes ownership
    const auto t0 = Relogio::now();
    TextoDecodificado r = decodificar_bytes(std::move(copia));
    const auto t1 = Relogio::now();
    nome = r.codificacao;
    tempos.push_back(ms(t1 - t0));
  }
  return tempos;
}

std::vector<double> tempos_de_leitura(const std::string& arquivo, int repeticoes) {
  // The file allowed as if the user had opened it, without saving the lists.
  alcance::RaizesPermitidas raizes;
  raizes.arquivos.push_back(arquivo);
  std::vector<double> tempos;
  for (int i = 0; i < repeticoes; ++i) {
    const auto t0 = Relogio::now();
    auto r = alcance::ler_arquivo_de_texto(arquivo, raizes);
    const auto t1 = Relogio::now();
    if (!std::holds_alternative<alcance::FilePayload>(r)) {
      std::fprintf(stderr, "ler_arquivo_de_texto failed: %s\n",
                   std::get<alcance::ErroLeitura>(r).mensagem.c_str());
      std::exit(1);
    }
    tempos.push_back(ms(t1 - t0));
  }
  return tempos;
}

std::vector<double> tempos_de_sha256sum(const std::filesystem::path& arquivo, int repeticoes) {
  std::vector<double> tempos;
  for (int i = 0; i < repeticoes; ++i) {
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char programa[] = "sha256sum";
    std::string caminho = arquivo.string();
    char* argumentos[] = {programa, caminho.data(), nullptr};
    const auto t0 = Relogio::now();
    pid_t pid = 0;
    int status = 0;
    const bool iniciou = posix_spawnp(&pid, programa, &acoes, nullptr, argumentos, environ) == 0;
    if (iniciou) waitpid(pid, &status, 0);
    const auto t1 = Relogio::now();
    posix_spawn_file_actions_destroy(&acoes);
    if (!iniciou || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "sha256sum failed\n");
      std::exit(1);
    }
    tempos.push_back(ms(t1 - t0));
  }
  return tempos;
}

void medir(const char* rotulo, const std::string& bytes, int repeticoes) {
  char modelo[] = "/tmp/kelvaro-bench-XXXXXX";
  const int fd = mkstemp(modelo);
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  close(fd);
  const std::filesystem::path arquivo = modelo;
  std::ofstream(arquivo, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  std::string nome;
  const std::vector<double> decodificar = tempos_de_decodificacao(bytes, repeticoes, nome);
  const std::vector<double> ler = tempos_de_leitura(arquivo.string(), repeticoes);
  const double sha = FUMACA ? 0 : mediana(tempos_de_sha256sum(arquivo, repeticoes));
  std::filesystem::remove(arquivo);
  const auto linha = [&](const char* rotina, const std::vector<double>& tempos) {
    const double t = mediana(tempos);
    if (FUMACA) {
      std::printf("%-13s %5.1f MiB as %-13s %-20s %7.2f ms\n", rotulo, bytes.size() / 1048576.0, nome.c_str(),
                  rotina, t);
      return;
    }
    std::printf("%-13s %5.1f MiB as %-13s %-20s %7.2f ms (first %7.2f)  sha256sum %7.2f ms  ratio %.2f (first %.2f)\n",
                rotulo, bytes.size() / 1048576.0, nome.c_str(), rotina, t, tempos.front(), sha, t / sha,
                tempos.front() / sha);
  };
  linha("decodificar_bytes", decodificar);
  linha("ler_arquivo_de_texto", ler);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeticoes = FUMACA ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string texto = texto_de_amostra();
  const std::string utf8 = no_tamanho(texto);
  const auto r = codificar(texto, Codificacao::windows_1252);
  if (!std::holds_alternative<std::string>(r)) {
    std::fprintf(stderr, "sample not encodable in windows-1252\n");
    return 1;
  }
  const std::string cp1252 = no_tamanho(std::get<std::string>(r));
  medir("UTF-8", utf8, repeticoes);
  medir("windows-1252", cp1252, repeticoes);
  return 0;
}
