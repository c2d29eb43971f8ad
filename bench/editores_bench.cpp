// One discovery scan over a folder of 500 desktop entries (half of them
// editors whose program exists, the rest other applications), as every
// launch of a detected editor runs it.
//
//   bench_editores [REPETICOES]
//
// Prints the median time of a scan and the number of editors it found. With
// KELVARO_BENCH_SMOKE=1: one scan.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/descoberta.hpp"

namespace {

using Relogio = std::chrono::steady_clock;
const bool FUMACA = [] {
  const char* v = std::getenv("KELVARO_BENCH_SMOKE");
  return v && std::string(v) == "1";
}();
constexpr int ENTRADAS = 500;

void escrever(const std::filesystem::path& p, const std::string& s) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeticoes = FUMACA ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 21);
  std::string modelo = (std::filesystem::temp_directory_path() / "kelvaro-bench-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) return 1;
  const std::filesystem::path pasta = modelo;
  const auto programa = pasta / "bin/kate";
  escrever(programa, "#!/bin/sh\n");
  ::chmod(programa.c_str(), 0755);
  for (int i = 0; i < ENTRADAS; ++i) {
    const bool editor = i % 2 == 0;
    escrever(pasta / "applications" / ("app" + std::to_string(i) + ".desktop"),
             "[Desktop Entry]\nType=Application\nName=App " + std::to_string(ENTRADAS - i) + "\nExec=" +
                 programa.string() + " %U\nCategories=" + (editor ? "Development;TextEditor;" : "Graphics;") +
                 "\nMimeType=text/plain;\n");
  }
  editor::Fontes f;
  f.pastas_de_aplicativos = {(pasta / "applications").string()};
  std::vector<double> tempos;
  std::size_t achados = 0;
  for (int r = 0; r < repeticoes; ++r) {
    const auto t0 = Relogio::now();
    achados = editor::varrer_editores(f).size();
    tempos.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
  }
  std::sort(tempos.begin(), tempos.end());
  std::printf("scan of %d entries: median %.2f ms over %d run(s), %zu editors\n", ENTRADAS,
              tempos[tempos.size() / 2], repeticoes, achados);
  std::filesystem::remove_all(pasta);
  return achados == ENTRADAS / 2 ? 0 : 1;
}
