/*
 * Checks how a request address becomes a path, how that path picks an entry of the page table,
 * which content type goes with the answer, and that the table's entries decompress to their stated
 * size. The tests read the real table from paginas() rather than a made-up one, so renaming or
 * removing a page file named here breaks them.
 */
#include "framework/recursos.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Recursos, RequestAddressToPath) {
  struct Caso {
    const char* endereco;
    const char* caminho;
  };
  // The query and the fragment are cut, %20 is decoded and a trailing slash is dropped, so vendor/
  // gives vendor. An incomplete escape such as a%2 stays as written.
  const Caso casos[] = {
      {"kl://localhost/index.html?prefs=1&cat=leitura", "index.html"},
      {"kl://localhost/", ""},
      {"kl://localhost", ""},
      {"kl://localhost/boot.js?x=1#y", "boot.js"},
      {"kl://localhost/docs/manual%20pt.md", "docs/manual pt.md"},
      {"kl://localhost/vendor/", "vendor"},
      {"kl://localhost/a%2", "a%2"},
  };
  for (const auto& c : casos) EXPECT_EQ(framework::caminho_do_pedido(c.endereco, "kl://localhost"), c.caminho) << c.endereco;
}

TEST(Recursos, ServesThePageFilesWithFallbacks) {
  const auto& t = framework::recursos::paginas();
  auto shell = framework::servir(t, "");
  ASSERT_TRUE(shell);
  EXPECT_EQ(shell->chave, "/index.html");
  EXPECT_EQ(shell->tipo, "text/html");
  EXPECT_NE(shell->corpo.find("<html"), std::string::npos);

  struct Caso {
    const char* caminho;
    const char* chave;
    const char* tipo;
  };
  // Doubled slashes and backslashes are brought to single forward slashes before the lookup. A
  // path without an entry falls back to the shell page.
  const Caso casos[] = {
      {"index.html", "/index.html", "text/html"},
      // The type follows the requested path, not the fallback it reached.
      {"index", "/index.html", "application/octet-stream"},
      {"pagina.js", "/pagina.js", "text/javascript"},
      {"styles.css", "/styles.css", "text/css"},
      {"icons//favicon.ico", "/icons/favicon.ico", "image/vnd.microsoft.icon"},
      {"icons\\icon.svg", "/icons/icon.svg", "image/svg+xml"},
      {"icons/icon-192.png", "/icons/icon-192.png", "image/png"},
      {"vendor/fonts/inter-latin.woff2", "/vendor/fonts/inter-latin.woff2", "font/woff2"},
      {"vendor/SHA256SUMS", "/vendor/SHA256SUMS", "application/octet-stream"},
      {"icons/site.webmanifest", "/icons/site.webmanifest", "text/html"},
      {"no/such/file.js", "/index.html", "text/javascript"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    auto s = framework::servir(t, c.caminho);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->chave, c.chave);
    EXPECT_EQ(s->tipo, c.tipo);
  }
}

TEST(Recursos, ContentTypeBySignatureThenExtension) {
  EXPECT_EQ(framework::tipo_de_conteudo("\x89PNG\r\n\x1a\nxxxx", "a.txt"), "image/png");
  // An SVG is text: its extension decides, whatever it begins with.
  EXPECT_EQ(framework::tipo_de_conteudo("\x89PNG\r\n\x1a\n", "a.svg"), "image/svg+xml");
  EXPECT_EQ(framework::tipo_de_conteudo("x", "docs/manual.en.md"), "text/html");
  EXPECT_EQ(framework::tipo_de_conteudo("x", "a.MJS"), "text/javascript");
  EXPECT_EQ(framework::tipo_de_conteudo("x", "LICENSE"), "application/octet-stream");
  // The dot belongs to the folder, so the file still counts as having no extension.
  EXPECT_EQ(framework::tipo_de_conteudo("x", "dir.d/LICENSE"), "application/octet-stream");
}

TEST(Recursos, EveryEntryDecompressesToItsSize) {
  const auto& t = framework::recursos::paginas();
  // An empty table would let the loop below pass with nothing checked.
  ASSERT_GT(t.n, 20u);
  for (std::size_t i = 0; i < t.n; ++i) {
    auto b = t.ler(t.entradas[i].chave);
    ASSERT_TRUE(b) << t.entradas[i].chave;
    EXPECT_EQ(b->size(), t.entradas[i].tamanho) << t.entradas[i].chave;
  }
  // Unlike servir, ler has no fallback: an unknown key gives nothing.
  EXPECT_FALSE(t.ler("/nope"));
}

}  // namespace
