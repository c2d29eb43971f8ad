// The engine's floor: the program's own framework window (the same GTK and
// web view settings, the same scheme, security policy, window size and icons)
// with none of the program in it, serving the files of one folder from memory
// as the program serves its page. Run by bench/pisos_bench.py.
//
//   build/bench_piso --pasta DIR [--pagina FILE] [--automation]
//
// The folder is read and compressed into a table like the one built into the
// program before the window exists; --pagina names the file the window opens
// (index.html by default).
#include <brotli/encode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "configuracao/configuracao.hpp"
#include "framework/gtk/aplicacao.hpp"
#include "framework/recursos.hpp"

namespace framework::recursos {
const TabelaDeRecursos& icones_da_janela();
}

namespace {

namespace fs = std::filesystem;

// The table points into these for as long as the program runs.
struct Pasta {
  std::vector<std::string> chaves;
  std::vector<framework::EntradaDeRecurso> entradas;
  std::string blob;
  framework::TabelaDeRecursos tabela{};
};

std::string ler(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool comprimir(const std::string& dados, std::string& saida) {
  size_t tam = BrotliEncoderMaxCompressedSize(dados.size());
  if (tam == 0) tam = dados.size() + 1024;
  std::string r(tam, '\0');
  // A fast quality: the floor's own start should not pay for a build step.
  if (!BrotliEncoderCompress(2, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, dados.size(),
                             reinterpret_cast<const uint8_t*>(dados.data()), &tam,
                             reinterpret_cast<uint8_t*>(r.data())))
    return false;
  saida.append(r.data(), tam);
  return true;
}

bool carregar(const fs::path& raiz, Pasta& p) {
  std::vector<std::pair<std::string, fs::path>> arquivos;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(raiz, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) arquivos.emplace_back("/" + fs::relative(it->path(), raiz).generic_string(), it->path());
  if (ec || arquivos.empty()) return false;
  std::sort(arquivos.begin(), arquivos.end());
  p.chaves.reserve(arquivos.size());
  for (const auto& [chave, caminho] : arquivos) {
    const std::string dados = ler(caminho);
    const std::size_t inicio = p.blob.size();
    if (!comprimir(dados, p.blob)) return false;
    p.chaves.push_back(chave);
    p.entradas.push_back({nullptr, inicio, p.blob.size() - inicio, dados.size()});
  }
  for (std::size_t i = 0; i < p.entradas.size(); ++i) p.entradas[i].chave = p.chaves[i].c_str();
  p.tabela = {p.entradas.data(), p.entradas.size(), reinterpret_cast<const unsigned char*>(p.blob.data())};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  std::string pasta, pagina = "index.html";
  bool automacao = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--automation") automacao = true;
    else if (a == "--pasta" && i + 1 < argc) pasta = argv[++i];
    else if (a == "--pagina" && i + 1 < argc) pagina = argv[++i];
  }
  if (pasta.empty()) {
    std::fprintf(stderr, "uso: bench_piso --pasta PASTA [--pagina ARQUIVO] [--automation]\n");
    return 2;
  }
  static Pasta arquivos;
  if (!carregar(pasta, arquivos)) {
    std::fprintf(stderr, "bench_piso: não deu para ler %s\n", pasta.c_str());
    return 1;
  }
  std::fprintf(stderr, "bench_piso: %zu arquivos servidos da memória, lidos em %.1f ms\n", arquivos.entradas.size(),
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());

  using namespace configuracao;
  framework::gtk::Configuracao cfg;
  cfg.identificador = std::string(IDENTIFICADOR) + ".piso";
  // The automation driver asks for the browser by this name.
  cfg.nome = "kelvaro";
  cfg.versao = std::string(VERSAO);
  cfg.politica = politica_de_seguranca();
  cfg.esquema = std::string(ESQUEMA);
  auto& j = cfg.janela_principal;
  j.rotulo = std::string(JANELA_PRINCIPAL.rotulo);
  j.titulo = "piso";
  j.endereco = pagina;
  j.largura = JANELA_PRINCIPAL.largura;
  j.altura = JANELA_PRINCIPAL.altura;
  j.largura_minima = JANELA_PRINCIPAL.largura_minima;
  j.altura_minima = JANELA_PRINCIPAL.altura_minima;
  j.redimensionavel = JANELA_PRINCIPAL.redimensionavel;
  // A bare window shows itself at once; the program's waits for its page.
  j.visivel = true;
  cfg.paginas = &arquivos.tabela;
  cfg.icones = &framework::recursos::icones_da_janela();
  cfg.automacao = automacao;
  cfg.argumentos.assign(argv, argv + argc);
  return framework::gtk::rodar(std::move(cfg), framework::gtk::Ganchos{});
}
