/*
 * Drives the commands that hand a file to the desktop's default application, from judging the path
 * to the recorded hand-over. The fixture allows only docs, keeps a note there as the base for
 * relative links, and registers a recorder as the desktop. A test can thus check both the answer
 * to the page and what got through: the recorder's list grows over a whole test, so its final
 * content also shows that refused paths never arrived. The last test calls the path filter
 * directly, without a fixture.
 */
#include "links/entrega.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "chamador.hpp"
#include "entregador_falso.hpp"

namespace {

namespace fs = std::filesystem;
using chamador::erro_leitura;
using framework::Json;
using V = std::vector<std::string>;

constexpr const char* SEM_EXTENSAO = "O Kelvaro não abre arquivo sem extensão no app do sistema.";

std::string fora_da_lista(const std::string& ext) {
  return "O Kelvaro só entrega ao app do sistema documento, imagem, mídia e arquivo compactado; ." + ext +
         " fica de fora.";
}

struct Entrega : chamador::Comandos {
  falsos::EntregadorFalso desktop{app};
  std::string docs, doc;
  void SetUp() override {
    Comandos::SetUp();
    docs = pasta / "docs";
    doc = docs + "/leia.md";
    temporario::escrever(doc, "x");
    permitir({docs});
  }
  // `src` is taken relative to the folder of `doc`, so "../fora.pdf" names a file beside docs,
  // outside the allowed root.
  chamador::Resposta link(const std::string& src) {
    return chamar("kl_open_with_system", Json{{"base", doc}, {"src", src}});
  }
  std::string criar(const std::string& nome) {
    temporario::escrever(docs + "/" + nome, "x");
    return docs + "/" + nome;
  }
};

TEST_F(Entrega, OnlyListedExtensionsAreHandedOver) {
  for (const char* n : {"report.PDF", "foto.jpg. ", "a.tar.gz", "setup.exe", "run.bat", "link.lnk", "README",
                        ".profile", "a:b.pdf", "script.sh", "pagina.html"})
    criar(n);
  fs::create_directories(docs + "/pasta.zip");
  temporario::escrever(pasta / "fora.pdf", "x");
  // A null expectation means success. The accepted names show that case is ignored, that a
  // trailing dot and space don't hide "jpg", and that only the last part of "tar.gz" counts. A
  // leading dot alone, or a colon in the name, counts as no extension.
  const std::pair<std::string, Json> casos[] = {
      {"report.PDF", nullptr},
      {"foto.jpg. ", nullptr},
      {"a.tar.gz", nullptr},
      {"setup.exe", erro_leitura("cerca", fora_da_lista("exe"))},
      {"run.bat", erro_leitura("cerca", fora_da_lista("bat"))},
      {"link.lnk", erro_leitura("cerca", fora_da_lista("lnk"))},
      {"script.sh", erro_leitura("cerca", fora_da_lista("sh"))},
      {"pagina.html", erro_leitura("cerca", fora_da_lista("html"))},
      {"README", erro_leitura("cerca", SEM_EXTENSAO)},
      {".profile", erro_leitura("cerca", SEM_EXTENSAO)},
      {"a:b.pdf", erro_leitura("cerca", SEM_EXTENSAO)},
      {"pasta.zip", erro_leitura("cerca", "O caminho não aponta para um arquivo.")},
      {"../fora.pdf", erro_leitura("cerca", "Fora da pasta do arquivo aberto.")},
  };
  for (const auto& [src, esperado] : casos) {
    auto r = link(src);
    EXPECT_EQ(r.ok, esperado.is_null()) << src;
    EXPECT_EQ(r.valor, esperado) << src;
  }
  // The path goes over exactly as written, trailing dot and space included, though the extension
  // was judged without them.
  EXPECT_EQ(desktop.abertos, (V{docs + "/report.PDF", docs + "/foto.jpg. ", docs + "/a.tar.gz"}));
}

TEST_F(Entrega, TheCurrentFileGoesByItsRealPath) {
  const std::string real = criar("real.pdf");
  fs::create_symlink("real.pdf", docs + "/atalho.pdf");
  fs::create_symlink("leia.md", docs + "/doc.pdf");
  auto r = chamar("kl_open_current_with_system", Json{{"path", docs + "/atalho.pdf"}});
  EXPECT_TRUE(r.ok) << r.valor;
  // The link was asked for, but its target is what the desktop receives.
  EXPECT_EQ(desktop.abertos, V{real});
  // Judged by where the link leads.
  EXPECT_EQ(chamar("kl_open_current_with_system", Json{{"path", docs + "/doc.pdf"}}).valor,
            erro_leitura("cerca", fora_da_lista("md")));
  const std::pair<std::string, Json> recusas[] = {
      {pasta / "fora.pdf",
       erro_leitura("cerca", "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.")},
      {docs + "/sumiu.pdf", erro_leitura("io", "No such file or directory (os error 2)")},
  };
  for (const auto& [caminho, erro] : recusas)
    EXPECT_EQ(chamar("kl_open_current_with_system", Json{{"path", caminho}}).valor, erro) << caminho;
  // Still one: none of the three refusals reached the desktop.
  EXPECT_EQ(desktop.abertos.size(), 1u);
}

TEST_F(Entrega, TheDesktopsFailureIsPassedOn) {
  criar("a.pdf");
  desktop.falha = "Nenhum aplicativo do sistema abre este tipo de arquivo (application/pdf).";
  // The desktop's text comes back unchanged, under the kind "io" rather than the "cerca" of a
  // refused path.
  EXPECT_EQ(link("a.pdf").valor, erro_leitura("io", *desktop.falha));
}

TEST(EntregaCaminho, OnlyAbsolutePathsGoToAnotherProgram) {
  using links::caminho_entregavel;
  EXPECT_EQ(caminho_entregavel("/a/b c.pdf"), "/a/b c.pdf");
  EXPECT_EQ(caminho_entregavel("/a/\xFF.pdf"), "/a/\xFF.pdf");  // bytes as they are: the same file
  // A program could read a leading dash as an option, and a relative path depends on its working
  // directory.
  EXPECT_EQ(caminho_entregavel("-rf.pdf"), std::nullopt);
  EXPECT_EQ(caminho_entregavel("a/b.pdf"), std::nullopt);
  EXPECT_EQ(caminho_entregavel(""), std::nullopt);
  // Pins the size of the list, so adding or removing an extension has to be repeated here.
  EXPECT_EQ(links::LISTA_ENTREGAVEL.size(), 81u);
}

}  // namespace
