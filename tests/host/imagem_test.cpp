/*
 * Runs the kl_read_image command against real files in a temporary folder and compares the data
 * address or the error it returns. The fixture writes a document into docs and allows the whole
 * temporary folder, so an image can lie under an allowed root and still be refused for leaving the
 * document's folder. Images are written before the call, and src is read relative to the document.
 * The last test calls the extension function directly, without the command.
 */
#include "links/imagem.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "chamador.hpp"

namespace {

namespace fs = std::filesystem;
using chamador::erro_leitura;
using framework::Json;

struct Imagem : chamador::Comandos {
  std::string docs, doc;
  void SetUp() override {
    Comandos::SetUp();
    docs = pasta / "docs";
    doc = docs + "/leia.md";
    temporario::escrever(doc, "![](a.png)");
    permitir({pasta.caminho()});
  }
  chamador::Resposta ler(const std::string& src) { return chamar("kl_read_image", Json{{"base", doc}, {"src", src}}); }
  std::string imagem(const std::string& nome, std::string_view bytes) {
    temporario::escrever(docs + "/" + nome, bytes);
    return docs + "/" + nome;
  }
};

TEST_F(Imagem, DataAddressesByExtension) {
  imagem("PHOTO.PNG", "\x89PNG");
  imagem("img/foto.jpeg", "Man");
  imagem("desenho.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
  imagem("vazio.png", "");
  imagem("icone.ico", "ab");
  // The sizes cover the base64 endings: four bytes end in ==, three need no padding, two end in a
  // single =, and an empty file leaves just the prefix.
  const std::pair<std::string, Json> casos[] = {
      {"PHOTO.PNG", "data:image/png;base64,iVBORw=="},
      {"img/foto.jpeg", "data:image/jpeg;base64,TWFu"},
      {"desenho.svg", "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4K"},
      {"vazio.png", "data:image/png;base64,"},
      {"icone.ico", "data:image/x-icon;base64,YWI="},
  };
  for (const auto& [src, esperado] : casos) {
    auto r = ler(src);
    EXPECT_TRUE(r.ok) << src;
    EXPECT_EQ(r.valor, esperado) << src;
  }
}

TEST_F(Imagem, Refusals) {
  imagem("scan.TIFF", "II*");
  imagem(".png", "x");
  imagem("sem-extensao", "x");
  fs::create_directories(docs + "/pasta.png");
  // This file exists and sits under an allowed root, so what refuses it is its place outside docs.
  temporario::escrever(pasta / "irmaos/foto.png", "x");
  const std::pair<std::string, Json> casos[] = {
      {"scan.TIFF", erro_leitura("io", "Formato não suportado: .TIFF")},
      {".png", erro_leitura("io", "Formato não suportado: .")},
      {"sem-extensao", erro_leitura("io", "Formato não suportado: .")},
      {"pasta.png", erro_leitura("io", "O caminho não aponta para um arquivo.")},
      {"../irmaos/foto.png", erro_leitura("cerca", "Fora da pasta do arquivo aberto.")},
      {"falta.png", erro_leitura("io", "No such file or directory (os error 2)")},
  };
  for (const auto& [src, erro] : casos) {
    auto r = ler(src);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, erro) << src;
  }
}

TEST_F(Imagem, CeilingAtExactlyTenMebibytes) {
  const std::string no_teto = imagem("no-teto.png", ""), acima = imagem("acima.png", "");
  fs::resize_file(no_teto, 10485760);
  fs::resize_file(acima, 10485761);
  auto r = ler("no-teto.png");
  ASSERT_TRUE(r.ok);
  // 10485760 bytes make 3495254 groups of three, the last one partial, and 3495254 * 4 = 13981016
  // characters.
  EXPECT_EQ(r.valor.get_ref<const std::string&>().size(), std::string("data:image/png;base64,").size() + 13981016);
  EXPECT_EQ(ler("acima.png").valor, erro_leitura("io", "Imagem grande demais (10.0 MB). Limite: 10 MB."));
}

TEST_F(Imagem, AddsNothingToTheAllowedRoots) {
  imagem("a.png", "x");
  const auto antes = temporario::ler(dados.arquivo("roots-allow.json"));
  // A refused read would also leave the list unchanged, so success is checked first.
  EXPECT_TRUE(ler("a.png").ok);
  EXPECT_EQ(temporario::ler(dados.arquivo("roots-allow.json")), antes);
}

// A name that only starts with a dot has no extension, while a trailing dot gives an empty one.
TEST(ImagemExtensao, LastDotNotFirst) {
  using links::extensao_da_imagem;
  EXPECT_EQ(extensao_da_imagem("/a/b.PNG"), "PNG");
  EXPECT_EQ(extensao_da_imagem("/a/b.tar.gz"), "gz");
  EXPECT_EQ(extensao_da_imagem("/a/.png"), std::nullopt);
  EXPECT_EQ(extensao_da_imagem("/a/b"), std::nullopt);
  EXPECT_EQ(extensao_da_imagem("/a/.."), std::nullopt);
  EXPECT_EQ(extensao_da_imagem("/a/b."), "");
}

}  // namespace
