// Saving speed against a yardstick: the whole save of a 25 MiB text
// (escrita::gravar_texto: read, hash, decode, round trip, encode, temporary
// file, fsync, rename, fsync of the folder) into a UTF-8 file and into a
// windows-1252 file, each compared with `cp` of the same file followed by
// `sync` in the same run (external commands: their time includes starting
// them). The windows-1252 text is 25 MiB as UTF-8, the save's ceiling for a
// text, so its file is smaller.
//
//   bench_gravar [REPETICOES]
//
// Prints the median of each side and their ratio. With KELVARO_BENCH_SMOKE=1:
// a 1 MiB text, saved once, without cp and sync.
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
#include "escrita/estado.hpp"
#include "escrita/gravar.hpp"
#include "escrita/lugar.hpp"

namespace {

using Relogio = std::chrono::steady_clock;
// Smoke mode only shows the measure still runs: a small text, once, and no
// yardstick.
const bool FUMACA = [] {
  const char* v = std::getenv("KELVARO_BENCH_SMOKE");
  return v && std::string(v) == "1";
}();
const std::size_t TAMANHO = (FUMACA ? 1u : 25u) * 1024 * 1024;

std::string texto_de_amostra() {
  const std::string linhas =
      "Relatório anual: a produção de açúcar cresceu, mas o preço caiu.\n"
      "    if (linha.vazia()) { continue; }  // nada a fazer nesta iteração\n"
      "Château, forêt et rivière: l'été dernier fut très chaud à Genève.\n";
  std::string t;
  while (t.size() < TAMANHO) t += linhas;
  t.resize(t.rfind('\n', TAMANHO - 2) + 1);
  t.append(TAMANHO - 1 - t.size(), '.');
  return t + "\n";
}

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double cp_e_sync(const std::string& de, const std::string& para) {
  const std::string comando = "cp '" + de + "' '" + para + "' && sync";
  char sh[] = "sh", c[] = "-c";
  char* args[] = {sh, c, const_cast<char*>(comando.c_str()), nullptr};
  const auto t0 = Relogio::now();
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, args, environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cp && sync failed\n");
    std::exit(1);
  }
  return ms(Relogio::now() - t0);
}

void medir(const char* rotulo, const std::string& texto, const std::string& bytes, int repeticoes) {
  const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("kelvaro-bench-gravar-" + std::to_string(getpid()));
  std::filesystem::create_directories(pasta);
  const std::string arquivo = (pasta / "arquivo.txt").string();
  std::ofstream(arquivo, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<double> salvar, copiar;
  std::string atual = bytes;
  std::string novo = texto;
  for (int i = 0; i < repeticoes; ++i) {
    // One character changes each time, so every save writes.
    novo[novo.size() - 2] = i % 2 ? '.' : ',';
    escrita::EstadoEscrita estado;  // a fresh rate ceiling per save
    escrita::ConfigBackup config;
    escrita::BaseEscrita base{0, atual.size(), alcance::sha256_hex(atual)};
    const auto t0 = Relogio::now();
    // The folder is opened inside the measure, as a save from the page opens
    // it on every call.
    auto lugar = escrita::lugar_do_caminho(arquivo);
    if (!lugar.ok()) {
      std::fprintf(stderr, "cannot open the folder: errno %d\n", lugar.erro());
      std::exit(1);
    }
    auto r = escrita::gravar_texto(estado, config, lugar.valor(), novo, base, {});
    const auto t1 = Relogio::now();
    if (!std::holds_alternative<escrita::ResultadoEscrita>(r)) {
      std::fprintf(stderr, "save failed: %s\n", escrita::depuracao(std::get<escrita::ErroEscrita>(r)).c_str());
      std::exit(1);
    }
    salvar.push_back(ms(t1 - t0));
    std::ifstream f(arquivo, std::ios::binary);
    atual.assign(std::istreambuf_iterator<char>(f), {});
    if (!FUMACA) copiar.push_back(cp_e_sync(arquivo, (pasta / "copia.txt").string()));
  }
  std::filesystem::remove_all(pasta);
  if (FUMACA) {
    std::printf("%-13s file %5.1f MiB  save %8.2f ms\n", rotulo, bytes.size() / 1048576.0, mediana(salvar));
    return;
  }
  const double s = mediana(salvar), c = mediana(copiar);
  std::printf("%-13s file %5.1f MiB  save %8.2f ms  cp+sync %8.2f ms  ratio %.2f\n", rotulo,
              bytes.size() / 1048576.0, s, c, s / c);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeticoes = FUMACA ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string texto = texto_de_amostra();
  const auto cp1252 = codificacao::codificar(texto, codificacao::Codificacao::windows_1252);
  if (!std::holds_alternative<std::string>(cp1252)) return 1;
  medir("UTF-8", texto, texto, repeticoes);
  medir("windows-1252", texto, std::get<std::string>(cp1252), repeticoes);
  return 0;
}
