#pragma once
// The page files compressed into the program at build time, and how a request
// address is turned into one of them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

struct EntradaDeRecurso {
  const char* chave;  // "/index.html"
  std::size_t deslocamento;
  std::size_t tamanho_comprimido;
  std::size_t tamanho;
};

struct TabelaDeRecursos {
  const EntradaDeRecurso* entradas;  // sorted by key
  std::size_t n;
  const unsigned char* blob;

  const EntradaDeRecurso* achar(std::string_view chave) const;
  // Decompressed bytes of a key, or nothing when the key is absent or its
  // stream does not decompress.
  std::optional<std::string> ler(std::string_view chave) const;
};

namespace recursos {
const TabelaDeRecursos& paginas();
const TabelaDeRecursos& icones_da_janela();
}  // namespace recursos

// A file the custom scheme answers with.
struct Servido {
  std::string corpo;
  std::string tipo;        // content type
  std::string chave;       // the key that was served (after fallbacks)
};

// Path part of a request address: the origin, the query and the fragment
// removed, percent-decoded, a trailing "/" dropped. Empty stands for the shell.
std::string caminho_do_pedido(std::string_view endereco, std::string_view origem);

// Lookup with the fallbacks the page relies on: the key, key + ".html",
// key + "/index.html", then the shell itself.
std::optional<Servido> servir(const TabelaDeRecursos& tabela, std::string_view caminho);

// Content type from the bytes' signature, else from the requested path.
std::string tipo_de_conteudo(std::string_view corpo, std::string_view caminho);

}  // namespace framework
