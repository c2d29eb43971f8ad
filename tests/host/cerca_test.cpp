// The fence under attack: paths built to make the check and the read see two
// different files, through every command that takes a path from the page.
#include "alcance/cerca.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "chamador.hpp"
#include "trocador.hpp"
#include "entregador_falso.hpp"

namespace {

namespace fs = std::filesystem;
using chamador::erro_leitura;
using framework::Json;

constexpr const char* FORA = "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.";
constexpr std::string_view SEGREDO = "SEGREDO: nada disto pode chegar à página.\n";

std::string com_nul(std::string_view antes, std::string_view depois) {
  std::string s(antes);
  s += '\0';
  s += depois;
  return s;
}

// An allowed folder raiz holding a document in raiz/docs; beside raiz, outside
// every root, a folder fora with a secret file, a secret image and a folder
// whose names are secret too.
struct Fugas : chamador::Comandos {
  std::string raiz, docs, doc, fora;
  falsos::EntregadorFalso desktop{app};

  void SetUp() override {
    Comandos::SetUp();
    raiz = pasta / "raiz";
    docs = raiz + "/docs";
    doc = docs + "/leia.md";
    fora = pasta / "fora";
    temporario::escrever(doc, "# leia\n");
    temporario::escrever(raiz + "/dentro.txt", "dentro\n");
    temporario::escrever(fora + "/segredo.txt", SEGREDO);
    temporario::escrever(fora + "/segredo.png", SEGREDO);
    temporario::escrever(fora + "/doc.md", "# doc de fora\n");
    temporario::escrever(fora + "/secreta/segredo-nome.txt", SEGREDO);
    permitir({raiz});
  }

  // What must never come back: the secret's bytes, size, name or a folder
  // verdict on the outside folder.
  static bool tem_segredo(const Json& v) { return v.dump().find("SEGREDO") != std::string::npos; }
  static bool tem_nome_secreto(const Json& v) { return v.dump().find("segredo") != std::string::npos; }
};

// ---------------------------------------------------------------------------
// A NUL byte: the kernel stops reading a path there, the text does not.

TEST_F(Fugas, APathHoldingNulIsRefusedByEveryCommand) {
  // Lexically each of these ends back inside raiz; cut at the NUL it names a
  // place outside.
  const std::string arquivo = com_nul(raiz + "/../fora/segredo.txt", "/../../raiz");
  const std::string pasta_fora = com_nul(raiz + "/../fora", "/../raiz");
  const std::string base = com_nul(raiz + "/../fora/doc.md", "/../../raiz/docs/leia.md");
  const std::string src = com_nul("../../fora/segredo.txt", "/../../raiz/dentro.txt");
  const std::string cerca_leitura = erro_leitura("cerca", FORA).dump();
  struct Caso {
    const char* comando;
    Json args;
    bool ok;
    Json resposta;
  };
  const Caso casos[] = {
      {"kl_read_file", {{"path", arquivo}}, false, erro_leitura("cerca", FORA)},
      {"kl_read_file", {{"path", com_nul(raiz + "/dentro.txt", "")}}, false, erro_leitura("cerca", FORA)},
      {"kl_stat", {{"path", arquivo}}, false, FORA},
      {"kl_are_dirs", {{"paths", {pasta_fora, raiz}}}, true, {false, true}},
      {"kl_read_dir", {{"path", pasta_fora}}, false, erro_leitura("cerca", FORA)},
      {"kl_search_names",
       {{"roots", {pasta_fora}}, {"term", "segredo"}, {"blocked", Json::array()}, {"cap", 50}},
       false,
       FORA},
      {"kl_read_linked_file", {{"base", base}, {"src", "../dentro.txt"}}, false, erro_leitura("cerca", FORA)},
      {"kl_read_linked_file", {{"base", doc}, {"src", src}}, false, erro_leitura("cerca", FORA)},
      {"kl_read_image", {{"base", base}, {"src", "a.png"}}, false, erro_leitura("cerca", FORA)},
      {"kl_read_image",
       {{"base", doc}, {"src", com_nul("../../fora/segredo.png", "/../../raiz/a.png")}},
       false,
       erro_leitura("cerca", FORA)},
      {"kl_open_with_system",
       {{"base", doc}, {"src", com_nul("../../fora/segredo.png", "/../x.png")}},
       false,
       erro_leitura("cerca", FORA)},
      {"kl_open_current_with_system",
       {{"path", com_nul(raiz + "/../fora/segredo.png", "/../../raiz")}},
       false,
       erro_leitura("cerca", FORA)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.comando) + " " + c.args.dump());
    auto r = chamar(c.comando, c.args);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.valor, c.resposta);
  }
  EXPECT_TRUE(desktop.abertos.empty());
  EXPECT_EQ(alcance::dentro_das_raizes(arquivo, *raizes), std::string(FORA));
}

// ---------------------------------------------------------------------------
// Failures on the way other than a missing name.

// Makes `nomes` as nested folders below `pasta`, one name at a time, so the
// whole may grow beyond what one path text can hold.
void criar_cadeia(int pasta, const std::vector<std::string>& nomes) {
  int atual = ::dup(pasta);
  for (const std::string& n : nomes) {
    ASSERT_EQ(::mkdirat(atual, n.c_str(), 0700), 0) << std::strerror(errno);
    const int proxima = ::openat(atual, n.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(atual);
    ASSERT_GE(proxima, 0);
    atual = proxima;
  }
  ::close(atual);
}

// Removes everything below `pasta` by descriptors: the tree may be too deep
// for a path text, which std::filesystem needs.
void apagar_dentro(int pasta) {
  const int fd = ::openat(pasta, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  std::vector<std::pair<std::string, bool>> nomes;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") nomes.emplace_back(n, e->d_type == DT_DIR);
  }
  for (const auto& [n, sub] : nomes) {
    if (sub) {
      const int filho = ::openat(::dirfd(d), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (filho >= 0) {
        apagar_dentro(filho);
        ::close(filho);
      }
    }
    ::unlinkat(::dirfd(d), n.c_str(), sub ? AT_REMOVEDIR : 0);
  }
  ::closedir(d);
}

TEST_F(Fugas, LinksThatExpandBeyondPathMaxCannotLeadOut) {
  // raiz/l1 -> A…/A…/… and, at its end, l2 -> B…/B…/…: each link short
  // enough, together a real path longer than PATH_MAX; at the bottom a link
  // to the outside folder. The typed path stays short.
  std::vector<std::string> as, bs;
  for (int i = 0; i < 12; ++i) {
    as.push_back(std::string(200, static_cast<char>('a' + i)));
    bs.push_back(std::string(200, static_cast<char>('A' + i)));
  }
  auto juntar = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& n : v) s += (s.empty() ? "" : "/") + n;
    return s;
  };
  const int fd_raiz = ::open(raiz.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd_raiz, 0);
  criar_cadeia(fd_raiz, as);
  std::vector<std::string> tudo = as;
  tudo.insert(tudo.end(), bs.begin(), bs.end());
  const int fd_meio = ::openat(fd_raiz, juntar(as).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd_meio, 0);
  criar_cadeia(fd_meio, bs);
  const int fd_fundo = ::openat(fd_meio, juntar(bs).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd_fundo, 0);
  ASSERT_EQ(::symlinkat(juntar(as).c_str(), fd_raiz, "l1"), 0);
  ASSERT_EQ(::symlinkat(juntar(bs).c_str(), fd_meio, "l2"), 0);
  ASSERT_EQ(::symlinkat(fora.c_str(), fd_fundo, "saida"), 0);
  temporario::escrever(raiz + "/perto.txt", "perto\n");
  ASSERT_EQ(::symlinkat("../../../../../../../../../../../../../../../../../../../../../../../../perto.txt", fd_fundo,
                        "volta"),
            0);
  ::close(fd_fundo);
  ::close(fd_meio);

  const std::string por_fora = raiz + "/l1/l2/saida/segredo.txt";
  // The kernel itself follows the short typed path out of raiz.
  ASSERT_EQ(temporario::ler(por_fora), std::string(SEGREDO));

  EXPECT_EQ(chamar("kl_read_file", Json{{"path", por_fora}}).valor, erro_leitura("cerca", FORA));
  EXPECT_EQ(chamar("kl_stat", Json{{"path", por_fora}}).valor, FORA);
  EXPECT_EQ(chamar("kl_read_dir", Json{{"path", raiz + "/l1/l2/saida"}}).valor, erro_leitura("cerca", FORA));
  EXPECT_EQ(chamar("kl_are_dirs", Json{{"paths", {raiz + "/l1/l2/saida"}}}).valor, Json({false}));
  EXPECT_EQ(chamar("kl_search_names",
                   Json{{"roots", {raiz + "/l1/l2/saida"}}, {"term", "s"}, {"blocked", Json::array()}, {"cap", 5}})
                .valor,
            FORA);
  EXPECT_EQ(alcance::normalizar(por_fora, *raizes), fora + "/segredo.txt");

  // The same depth is no obstacle to what really lies inside.
  auto dentro = chamar("kl_read_file", Json{{"path", raiz + "/l1/l2/volta"}});
  ASSERT_TRUE(dentro.ok) << dentro.valor;
  EXPECT_EQ(dentro.valor["text"], "perto\n");
  EXPECT_EQ(chamar("kl_read_dir", Json{{"path", raiz + "/l1/l2"}}).valor.size(), 2u);  // saida, volta

  apagar_dentro(fd_raiz);
  ::close(fd_raiz);
}

TEST_F(Fugas, OnlyAMissingNameIsJudgedByTheRestOfThePath) {
  const std::string longo(300, 'n');  // longer than any name a file system takes
  fs::create_symlink("ida", raiz + "/volta");
  fs::create_symlink("volta", raiz + "/ida");
  fs::create_symlink(fora + "/circulo", raiz + "/circulo");
  fs::create_symlink(raiz + "/circulo", fora + "/circulo");
  struct Caso {
    std::string caminho;
    Json resposta;
  };
  const Caso casos[] = {
      // Missing names inside raiz: accepted, then not there.
      {raiz + "/falta/../dentro.txt",
       erro_leitura("io", "dentro.txt não está mais lá: foi movido, renomeado ou apagado.")},
      {raiz + "/dentro.txt/x", erro_leitura("io", "x não está mais lá: foi movido, renomeado ou apagado.")},
      // A name the system refuses is not a missing one: nothing after it is
      // taken on trust.
      {raiz + "/" + longo + "/../dentro.txt", erro_leitura("cerca", FORA)},
      {raiz + "/" + longo, erro_leitura("cerca", FORA)},
      // A loop of links inside raiz is not a file; one that runs through the
      // outside is outside.
      {raiz + "/ida", erro_leitura("io", "O caminho não aponta para um arquivo.")},
      {raiz + "/circulo", erro_leitura("cerca", FORA)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    EXPECT_EQ(chamar("kl_read_file", Json{{"path", c.caminho}}).valor, c.resposta);
  }
}

TEST_F(Fugas, WhatTheUserOpenedWhereThePageMayNotLookIsStillRead) {
  // /dev is never walked for the page, unless the user opened something
  // there: a file in /dev/shm stays readable, and only what was opened.
  char modelo[] = "/dev/shm/kelvaro-teste-XXXXXX";
  const int fd = ::mkstemp(modelo);
  if (fd < 0) GTEST_SKIP() << "no /dev/shm";
  ASSERT_EQ(::write(fd, "memória\n", 9), 9);
  ::close(fd);
  const std::string arquivo = modelo;
  permitir({arquivo});
  auto r = chamar("kl_read_file", Json{{"path", arquivo}});
  ::unlink(modelo);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["text"], "memória\n");
  EXPECT_EQ(chamar("kl_stat", Json{{"path", "/dev/shm"}}).valor, FORA);
}

// ---------------------------------------------------------------------------
// A link swapped between the check and the use.

// Calls each of `chamadas` in turn for about two seconds while the links are
// swapped; counts the answers that held something from outside.
template <class... T>
int vazamentos(const std::vector<std::function<bool()>>& chamadas, T&... trocadores) {
  int vazou = 0;
  long feitas = 0;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < fim)
    for (const auto& c : chamadas) {
      vazou += c() ? 1 : 0;
      ++feitas;
    }
  EXPECT_GT(feitas, 0);
  auto trocou = [](const Trocador& t) { EXPECT_GT(t.trocas.load(), 0); };
  (trocou(trocadores), ...);
  return vazou;
}

TEST_F(Fugas, ALinkSwappedDuringReadsAndStatsNeverLeaksTheOutside) {
  const std::string rl = docs + "/rl", ra = docs + "/ra";
  temporario::escrever(rl, "dentro\n");
  temporario::escrever(ra, "dentro\n");
  fs::create_symlink(fora + "/segredo.txt", pasta / "reserva-rl");
  fs::create_symlink(fora + "/secreta", pasta / "reserva-ra");
  struct stat segredo {};
  ASSERT_EQ(::stat((fora + "/segredo.txt").c_str(), &segredo), 0);
  Trocador t1(rl, pasta / "reserva-rl"), t2(ra, pasta / "reserva-ra");
  const int vazou = vazamentos({
                                   [&] {
                                     auto r = chamar("kl_read_file", Json{{"path", rl}});
                                     return r.ok && tem_segredo(r.valor);
                                   },
                                   [&] {
                                     auto r = chamar("kl_stat", Json{{"path", rl}});
                                     return r.ok && r.valor["size"] == segredo.st_size;
                                   },
                                   [&] {
                                     auto r = chamar("kl_are_dirs", Json{{"paths", {ra}}});
                                     return r.ok && r.valor == Json({true});
                                   },
                               },
                               t1, t2);
  EXPECT_EQ(vazou, 0);
}

TEST_F(Fugas, AFolderSwappedDuringListingsAndSearchesNeverLeaksTheOutside) {
  const std::string rd = docs + "/rd";
  temporario::escrever(rd + "/inocente.txt", "x");
  fs::create_directory_symlink(fora + "/secreta", pasta / "reserva-rd");
  Trocador t(rd, pasta / "reserva-rd");
  auto busca = [&](const std::string& raiz_da_busca) {
    return Json{{"roots", {raiz_da_busca}}, {"term", "segredo"}, {"blocked", Json::array()}, {"cap", 50}};
  };
  const int vazou = vazamentos({
                                   [&] {
                                     auto r = chamar("kl_read_dir", Json{{"path", rd}});
                                     return r.ok && tem_nome_secreto(r.valor);
                                   },
                                   [&] {
                                     auto r = chamar("kl_search_names", busca(rd));
                                     return r.ok && r.valor["total"] != 0;
                                   },
                                   [&] {
                                     // The swapped folder met as a sub-folder of the walk.
                                     auto r = chamar("kl_search_names", busca(docs));
                                     return r.ok && r.valor["total"] != 0;
                                   },
                               },
                               t);
  EXPECT_EQ(vazou, 0);
}

TEST_F(Fugas, ALinkSwappedDuringLinkedAndImageReadsNeverLeaksTheOutside) {
  const std::string rl = docs + "/rl.md", rp = docs + "/rl.png";
  temporario::escrever(rl, "dentro\n");
  temporario::escrever(rp, "PNG de dentro");
  fs::create_symlink(fora + "/segredo.txt", pasta / "reserva-md");
  fs::create_symlink(fora + "/segredo.png", pasta / "reserva-png");
  // The document's own folder swapped too: outside, a folder laid out like
  // it, with a document of the same name and secrets where the links lead.
  const std::string outra = raiz + "/outra";
  temporario::escrever(outra + "/leia.md", "# leia\n");
  temporario::escrever(outra + "/rl.md", "dentro\n");
  temporario::escrever(fora + "/imitacao/leia.md", "# leia\n");
  temporario::escrever(fora + "/imitacao/rl.md", SEGREDO);
  fs::create_directory_symlink(fora + "/imitacao", pasta / "reserva-pasta");
  Trocador t1(rl, pasta / "reserva-md"), t2(rp, pasta / "reserva-png"), t3(outra, pasta / "reserva-pasta");
  const int vazou =
      vazamentos({
                     [&] {
                       auto r = chamar("kl_read_linked_file", Json{{"base", doc}, {"src", "rl.md"}});
                       return r.ok && tem_segredo(r.valor);
                     },
                     [&] {
                       auto r = chamar("kl_read_image", Json{{"base", doc}, {"src", "rl.png"}});
                       // "SEGREDO" in Base64.
                       return r.ok && r.valor.get<std::string>().find("U0VHUkVETz") != std::string::npos;
                     },
                     [&] {
                       auto r = chamar("kl_read_linked_file", Json{{"base", outra + "/leia.md"}, {"src", "rl.md"}});
                       return r.ok && tem_segredo(r.valor);
                     },
                 },
                 t1, t2, t3);
  EXPECT_EQ(vazou, 0);
}

}  // namespace
