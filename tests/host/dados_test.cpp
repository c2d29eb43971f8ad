// The data files as a whole: what happens to one that cannot be read, and to
// one that is a link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <variant>

#include "alcance/raizes.hpp"
#include "atualizacao/registro.hpp"
#include "configuracao/dados.hpp"
#include "geometria/arquivo.hpp"
#include "pasta_temporaria.hpp"
#include "platform/renomear.hpp"
#include "platform/dados.hpp"
#include "prefs/prefs.hpp"

namespace {

namespace fs = std::filesystem;
using platform::guardar_de_lado;
using temporario::ler;
using temporario::pico_de_memoria;
using testing::ElementsAre;
using testing::IsEmpty;

// Wall-clock milliseconds since the epoch, the unit used in the names of set-aside files, so a
// reading before and one after a load bracket the number in the name.
std::int64_t agora_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Sorted because a directory is listed in no fixed order. Links are listed by their own names,
// even when they lead nowhere, and hidden files count too.
std::vector<std::string> nomes(const std::string& pasta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(pasta)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Uses lstat, which looks at the link and not at its target, so a dangling or looping link is
// still recognised.
bool eh_link(const std::string& caminho) {
  struct stat st {};
  return ::lstat(caminho.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// One data file, as its module loads and writes it, with state of its own.
struct Modulo {
  const char* arquivo;
  // The tag in brackets that opens the module's log lines.
  const char* etiqueta;
  // Loads the file into fresh state; true when the defaults came out.
  std::function<bool()> carregar;
  // The module's next write of the file.
  std::function<void()> gravar;
};

// Each call builds new state, which the functions of an entry share through the captured pointers.
// Calling it again therefore acts as a new run of the program, while calling carregar and gravar
// of one entry acts within the same run.
std::vector<Modulo> modulos() {
  auto prefs = std::make_shared<prefs::Estado>();
  auto raizes = std::make_shared<alcance::RaizesPermitidas>();
  return {
      {"prefs.json", "prefs",
       [prefs] {
         {
           // The lock ends with the block, before prefs::ler goes to the same state. Without the
           // reset, ler could answer from the value kept in memory and the file would not be
           // looked at again.
           std::lock_guard lk(prefs->trava);
           prefs->guardado.reset();  // as in a new run
         }
         return prefs::ler(*prefs) == prefs::Prefs{};
       },
       [prefs] {
         // Sets a field away from its default, so that carregar, which compares with the defaults,
         // can tell that the file was read back.
         EXPECT_TRUE(prefs::alterar(*prefs, [](auto& p) { p.abrir_projeto = true; }).ok());
       }},
      {"roots-allow.json", "alcance",
       [raizes] {
         alcance::carregar_raizes(*raizes);
         std::lock_guard lk(raizes->trava);
         return raizes->arquivos.empty() && raizes->pastas.empty();
       },
       [raizes] { alcance::autorizar_arquivo("/novo.txt", *raizes); }},
      {"window-state.json", "geometria", [] { return geometria::carregar_estado().empty(); },
       [] {
         geometria::Mapa m;
         // One window is enough to make the map read back non-empty, which is how this module's
         // carregar tells a load from the defaults.
         m["main"] = geometria::Geometria{1, 2, 800, 600, false, false, 1};
         EXPECT_TRUE(geometria::gravar_estado(m).ok());
       }},
  };
}

TEST(DadosIlegiveis, AreSetAsideWithTheirBytesThenDefaultsAndTheNextWriteSparesThem) {
  // Deep enough to run the stack out of any recursive copy of the value.
  const std::string profundo = "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  // Texts that each module must refuse, keyed by file name: wrong types, repeated keys, a leading
  // byte order mark, cut or deeply nested JSON. A module added to modulos() needs an entry here,
  // or the lookup below throws.
  const std::map<std::string, std::vector<std::string>> corrompidos{
      {"prefs.json",
       {R"({"manter_no_dock": "não"})",  // wrong type
        "\xEF\xBB\xBF{\"abrir_projeto\": true}",
        R"({"abrir_projeto": true, "abrir_projeto": false})",
        "{\"editar_habilitado\": true,", "\xff", profundo}},
      {"roots-allow.json",
       {R"({"versao": 2, "arquivos": [{"caminho": "/a.txt"}, {"caminho": 7}], "pastas": []})",
        R"({"versao": 2, "pastas": [], "pastas": [{"caminho": "/p"}]})", "\xEF\xBB\xBF[[\"/a\"]]",
        profundo}},
      {"window-state.json",
       {R"({"main": {"x": 1, "y": 2, "largura": 800, "altura": 600}})", "\xEF\xBB\xBF{}", profundo}},
  };
  for (std::size_t i = 0; i < modulos().size(); ++i) {
    for (const std::string& texto : corrompidos.at(modulos()[i].arquivo)) {
      // Taken from a new call for each text, so nothing loaded in one round reaches the next. It
      // is a copy, because the vector it comes from is gone at the end of the statement.
      const Modulo m = modulos()[i];
      SCOPED_TRACE(std::string(m.arquivo) + ": " + texto);
      temporario::Dados dados;
      const std::string arquivo = dados.arquivo(m.arquivo);
      temporario::escrever(arquivo, texto);

      // Read just before the load and again just after it; the time in the new name has to fall
      // between the two, ends included.
      const std::int64_t antes = agora_ms();
      std::string log;
      bool padrao = false;
      {
        temporario::ErroPadrao capturado;
        padrao = m.carregar();
        log = capturado.texto();
      }
      const std::int64_t depois = agora_ms();
      EXPECT_TRUE(padrao);

      // The one file left is the set-aside copy, named by its stem and the time.
      const auto lista = nomes(dados.pasta());
      ASSERT_EQ(lista.size(), 1u);
      // For window-state.json the stem is window-state, so the name looked for is
      // window-state.corrompido-<digits>.json.
      const std::string radical = fs::path(m.arquivo).stem().string();
      std::smatch ms;
      ASSERT_TRUE(std::regex_match(lista[0], ms, std::regex(radical + "\\.corrompido-([0-9]+)\\.json")))
          << lista[0];
      const std::int64_t quando = std::stoll(ms[1]);
      EXPECT_GE(quando, antes);
      EXPECT_LE(quando, depois);
      const std::string guardado = dados.arquivo(lista[0]);
      // The file is moved, not rewritten: its bytes must match exactly, even where they are not
      // valid text.
      EXPECT_EQ(ler(guardado), texto);
      EXPECT_EQ(log, "[" + std::string(m.etiqueta) + "] ilegível guardado de lado: " + guardado + "\n");

      m.gravar();
      // The write must create a new file under the original name and leave the copy beside it
      // alone.
      EXPECT_EQ(ler(guardado), texto);
      EXPECT_TRUE(fs::is_regular_file(arquivo));
      EXPECT_FALSE(m.carregar());  // what was just written reads back
    }
  }
}

TEST(DadosIlegiveis, NothingIsSetAsideWhenThereIsNothingToRead) {
  for (std::size_t i = 0; i < modulos().size(); ++i) {
    struct Caso {
      const char* nome;
      std::function<void(const std::string&)> preparar;
    };
    // Neither case offers bytes to read: there is no name at all, or a link whose target does not
    // exist. Both count as a first run, so the defaults come without a log line.
    const Caso casos[] = {
        {"missing", [](const std::string&) {}},
        {"dangling link", [](const std::string& c) { fs::create_symlink("/nao/existe.json", c); }},
    };
    for (const Caso& c : casos) {
      const Modulo m = modulos()[i];
      SCOPED_TRACE(std::string(m.arquivo) + ": " + c.nome);
      temporario::Dados dados;
      // The folder is made beforehand, since the link needs a place to stand and listing a missing
      // folder would throw.
      fs::create_directories(dados.pasta());
      const std::string arquivo = dados.arquivo(m.arquivo);
      c.preparar(arquivo);
      const auto antes = nomes(dados.pasta());
      std::string log;
      {
        temporario::ErroPadrao capturado;
        EXPECT_TRUE(m.carregar());
        log = capturado.texto();
      }
      EXPECT_EQ(log, "");
      // The same names as before: the missing file was not created by reading it, and the dangling
      // link was neither moved nor removed.
      EXPECT_EQ(nomes(dados.pasta()), antes);
    }
  }
}

// Anything but a regular file where a data file should be, there or at the
// end of a link, is set aside as the thing it is (a link as the link), and
// the module's next write makes a regular file in its place: what the link
// led to (a FIFO elsewhere, for root even a device) is never replaced.
TEST(DadosQueNaoSaoArquivos, AreSetAsideAndWhatALinkLeadsToStaysAsItWas) {
  // Each case with state of its own, as in a new run.
  const auto todos = [] {
    // Adds the updater's record to the three modules. Its functions are given the path on each
    // call and hold no state between them.
    std::vector<Modulo> r = modulos();
    r.push_back({"atualizacao.json", "updater",
                 [] {
                   return atualizacao::carregar_registro(configuracao::caminho_de_dados("atualizacao.json")) ==
                          atualizacao::Registro{};
                 },
                 [] {
                   atualizacao::Registro registro;
                   registro.ultima_versao_executada = "1.0.0";
                   atualizacao::gravar_registro(configuracao::caminho_de_dados("atualizacao.json"), registro);
                 }});
    return r;
  };
  struct Caso {
    const char* nome;
    // Puts the thing at `arquivo`; answers what must stay as it is, if not it.
    std::function<std::string(const std::string& arquivo, const std::string& fora)> preparar;
    // Tells whether the thing is still of its original kind once the module has written its file.
    std::function<bool(const std::string&)> intacto;
  };
  // Follows links, unlike the lstat above. It asks for the type without opening, because opening a
  // FIFO to read would wait for a writer.
  const auto eh_fifo = [](const std::string& c) {
    struct stat st {};
    return ::stat(c.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  };
  // Looks at the name itself, so a link to a folder does not pass for the folder.
  const auto eh_pasta = [](const std::string& c) { return fs::is_directory(fs::symlink_status(c)); };
  const Caso casos[] = {
      {"fifo", [](const std::string& a, const std::string&) {
         EXPECT_EQ(::mkfifo(a.c_str(), 0600), 0);
         return a;
       }, eh_fifo},
      {"link to a fifo elsewhere", [](const std::string& a, const std::string& fora) {
         const std::string fifo = fora + "/fila";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         fs::create_symlink(fifo, a);
         return fifo;
       }, eh_fifo},
      {"folder", [](const std::string& a, const std::string&) {
         fs::create_directories(a + "/dentro");
         return a;
       }, eh_pasta},
      {"link to a folder", [](const std::string& a, const std::string& fora) {
         fs::create_directories(fora + "/pasta");
         fs::create_symlink(fora + "/pasta", a);
         return fora + "/pasta";
       }, eh_pasta},
      {"link in a loop", [](const std::string& a, const std::string&) {
         fs::create_symlink(a, a);
         return a;
       }, eh_link},
  };
  for (std::size_t i = 0; i < todos().size(); ++i) {
    for (const Caso& c : casos) {
      const Modulo m = todos()[i];
      SCOPED_TRACE(std::string(m.arquivo) + ": " + c.nome);
      temporario::Dados dados;
      fs::create_directories(dados.pasta());
      // Lies outside the data folder, so the targets of links do not appear in the listing of data
      // files.
      const std::string fora = dados.raiz() / "fora";
      fs::create_directories(fora);
      const std::string arquivo = dados.arquivo(m.arquivo);
      // Makes the thing and notes at once whether it is a link, because loading moves it away from
      // this path.
      const bool era_link = [&] {
        c.preparar(arquivo, fora);
        return eh_link(arquivo);
      }();
      std::string log;
      bool padrao = false;
      {
        temporario::ErroPadrao capturado;
        padrao = m.carregar();
        log = capturado.texto();
      }
      EXPECT_TRUE(padrao);
      const auto lista = nomes(dados.pasta());
      ASSERT_EQ(lista.size(), 1u);
      const std::string guardado = dados.arquivo(lista[0]);
      EXPECT_THAT(lista[0], testing::StartsWith(fs::path(m.arquivo).stem().string() + ".corrompido-"));
      EXPECT_EQ(log, "[" + std::string(m.etiqueta) + "] ilegível guardado de lado: " + guardado + "\n");
      // A link must arrive as a link. Had the move followed it, the target itself would now stand
      // under the new name.
      EXPECT_EQ(eh_link(guardado), era_link);

      m.gravar();
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(arquivo)));
      // For a link the thing to check is what it leads to. The loop is the exception: it points at
      // its own old name, where the new regular file now stands, so the moved link itself is
      // checked.
      const std::string alvo = era_link && std::string(c.nome) != "link in a loop"
                                   ? fs::read_symlink(guardado).string()
                                   : guardado;
      EXPECT_TRUE(c.intacto(alvo)) << alvo;
      // No temporary file may be left beside the target, as would happen if the new content had
      // been prepared there to be written through the link.
      EXPECT_THAT(nomes(fora), testing::Each(testing::Not(testing::StartsWith(".tmp"))));
    }
  }
}

TEST(GuardarDeLado, NeverReplacesAnExistingFile) {
  temporario::Pasta p;
  temporario::escrever(p / "prefs.json", "ruim");
  temporario::escrever(p / "prefs.corrompido-1765000000000.json", "primeiro");
  temporario::escrever(p / "prefs.corrompido-1765000000000-1.json", "segundo");
  std::string log;
  {
    temporario::ErroPadrao capturado;
    // With the time passed in, the names can be foreseen: the plain one is taken, -1 is taken, so
    // -2 is used.
    EXPECT_EQ(guardar_de_lado(p / "prefs.json", "prefs", 1765000000000), p / "prefs.corrompido-1765000000000-2.json");
    log = capturado.texto();
  }
  EXPECT_EQ(log, "[prefs] ilegível guardado de lado: " + (p / "prefs.corrompido-1765000000000-2.json") + "\n");
  EXPECT_EQ(ler(p / "prefs.corrompido-1765000000000.json"), "primeiro");
  EXPECT_EQ(ler(p / "prefs.corrompido-1765000000000-1.json"), "segundo");
  EXPECT_EQ(ler(p / "prefs.corrompido-1765000000000-2.json"), "ruim");
  EXPECT_FALSE(fs::exists(p / "prefs.json"));

  // A folder, or a link to nowhere, under the plain name counts as taken too.
  temporario::escrever(p / "roots-allow.json", "ruim");
  fs::create_directory(p / "roots-allow.corrompido-5.json");
  fs::create_symlink(p / "nada", p / "roots-allow.corrompido-5-1.json");
  // The existence test must not follow links: the one at -1 leads nowhere and would look free if
  // followed, yet the name is in use.
  EXPECT_EQ(guardar_de_lado(p / "roots-allow.json", "alcance", 5), p / "roots-allow.corrompido-5-2.json");
  EXPECT_TRUE(eh_link(p / "roots-allow.corrompido-5-1.json"));
}

// Both ways of renaming: the one-step rename and the hard-link fallback.
TEST(RenomearSemSubstituir, MovesToAFreeNameOnlyAndALinkAsItself) {
  // Both functions take the same arguments and answer 0 or an errno value, so one body holds them
  // to the same behaviour.
  for (auto renomear : {platform::renomear_sem_substituir, platform::renomear_por_link_sem_substituir}) {
    temporario::Pasta p;
    temporario::escrever(p / "a", "A");
    temporario::escrever(p / "b", "B");
    // The refusal must leave both files as they were, with the source still under its old name.
    EXPECT_EQ(renomear(p / "a", p / "b"), EEXIST);
    EXPECT_EQ(ler(p / "a"), "A");
    EXPECT_EQ(ler(p / "b"), "B");

    EXPECT_EQ(renomear(p / "a", p / "c"), 0);
    EXPECT_FALSE(fs::exists(p / "a"));
    EXPECT_EQ(ler(p / "c"), "A");

    fs::create_symlink("c", p / "elo");
    EXPECT_EQ(renomear(p / "elo", p / "elo2"), 0);
    EXPECT_TRUE(eh_link(p / "elo2"));
    // The link's text is still "c", so the link was moved and not the file it names. Being
    // relative, it still resolves, as both names are in one folder.
    EXPECT_EQ(fs::read_symlink(p / "elo2"), "c");
    EXPECT_EQ(ler(p / "c"), "A");

    EXPECT_EQ(renomear(p / "nada", p / "d"), ENOENT);
  }
}

TEST(GuardarDeLado, TheStemIsTheNameBeforeItsLastDot) {
  // Just the last extension is dropped, so a.b.json keeps a.b. A name whose sole dot comes first
  // counts as all stem, and the new name ends in .json even when the old one had no extension.
  const std::pair<const char*, const char*> casos[] = {
      {"prefs.json", "prefs.corrompido-7.json"},
      {"window-state.json", "window-state.corrompido-7.json"},
      {"a.b.json", "a.b.corrompido-7.json"},
      {"sem-ponto", "sem-ponto.corrompido-7.json"},
      {".oculto", ".oculto.corrompido-7.json"},
  };
  for (const auto& [nome, novo] : casos) {
    SCOPED_TRACE(nome);
    temporario::Pasta p;
    temporario::escrever(p / nome, "x");
    temporario::ErroPadrao silencio;
    EXPECT_EQ(guardar_de_lado(p / nome, "t", 7), p / novo);
    EXPECT_EQ(ler(p / novo), "x");
  }
}

TEST(GuardarDeLado, AFileThatCannotBeMovedStaysAndIsLogged) {
  temporario::Pasta p;
  std::string log;
  {
    temporario::ErroPadrao capturado;
    // The file does not exist, so the rename fails with ENOENT. The caller gets no name, the
    // reason goes to the log and nothing is created.
    EXPECT_EQ(guardar_de_lado(p / "prefs.json", "prefs", 9), std::nullopt);
    log = capturado.texto();
  }
  EXPECT_EQ(log, "[prefs] ilegível e não renomeado (No such file or directory (os error 2)): " + (p / "prefs.json") +
                     "\n");
  EXPECT_THAT(nomes(p.caminho()), IsEmpty());
}

TEST(LerDadosAte, AnswersTheBytesOnlyWithinTheCeilingAndReadsNothingOfALargerFile) {
  using platform::SemDados;
  temporario::Pasta p;
  temporario::escrever(p / "cheio", std::string(100, 'a'));
  temporario::escrever(p / "vazio", "");
  temporario::escrever_esparso(p / "esparso");
  // Opening a FIFO that nobody writes to would block for good, so the function must find out what
  // it is without waiting on it. A hang here means that was lost.
  ASSERT_EQ(::mkfifo((p / "fifo").c_str(), 0600), 0);
  fs::create_symlink(p / "fifo", p / "elo-da-fifo");
  fs::create_symlink(p / "elo-em-volta", p / "elo-em-volta");
  fs::create_symlink(p / "nada", p / "elo-quebrado");
  struct Caso {
    std::string caminho;
    std::uint64_t teto;
    // Either the bytes or the reason there are none. An empty file is an empty string, which is
    // not the same as a missing one.
    std::variant<std::string, SemDados> esperado;
  };
  // The ceiling is inclusive: 100 bytes pass at 100 and fail at 99, and an empty file passes at 0.
  // A link is judged by what it leads to, so one to a FIFO is not regular, while one to nowhere
  // counts as missing.
  const Caso casos[] = {
      {p / "cheio", 100, std::string(100, 'a')},
      {p / "cheio", 99, SemDados::grande_demais},
      {p / "vazio", 0, std::string()},
      {p / "esparso", 1u << 20, SemDados::grande_demais},
      {p / "fifo", 1u << 20, SemDados::nao_regular},
      {p / "elo-da-fifo", 1u << 20, SemDados::nao_regular},
      {p / "elo-em-volta", 1u << 20, SemDados::nao_regular},
      {p.caminho(), 1u << 20, SemDados::nao_regular},
      {p / "nada", 1u << 20, SemDados::ausente},
      {p / "elo-quebrado", 1u << 20, SemDados::ausente},
      // The kernel's files say nothing of their size: read to the ceiling.
      {"/proc/self/mountinfo", 8, SemDados::grande_demais},
  };
  const std::uint64_t antes = pico_de_memoria();
  for (const Caso& c : casos) EXPECT_EQ(platform::ler_dados_ate(c.caminho, c.teto), c.esperado) << c.caminho;
  // Allows 64 MiB of growth in peak memory, far below the size of the sparse file, so reading that
  // file before refusing it would show up here.
  EXPECT_LT(pico_de_memoria() - antes, 64u << 20);

  // The same file that was too large for 8 bytes is read whole under a higher ceiling, which shows
  // that its reported size is not trusted. The text looked for is the root mount point.
  const auto tabela = platform::ler_dados_ate("/proc/self/mountinfo", 64u << 20);
  ASSERT_TRUE(std::holds_alternative<std::string>(tabela));
  EXPECT_NE(std::get<std::string>(tabela).find(" / "), std::string::npos);
}

// A data file of gigabytes (a sparse one costs its maker nothing) is set aside
// as an unreadable one is, without a byte of it read.
TEST(DadosGrandes, AreSetAsideUnreadThenDefaultsAndTheNextWriteSparesThem) {
  const std::uint64_t antes = pico_de_memoria();
  for (const Modulo& m : modulos()) {
    SCOPED_TRACE(m.arquivo);
    temporario::Dados dados;
    const std::string arquivo = dados.arquivo(m.arquivo);
    temporario::escrever_esparso(arquivo);
    std::string log;
    {
      temporario::ErroPadrao capturado;
      EXPECT_TRUE(m.carregar());
      log = capturado.texto();
    }
    const auto lista = nomes(dados.pasta());
    ASSERT_EQ(lista.size(), 1u);
    const std::string guardado = dados.arquivo(lista[0]);
    // The size is compared and not the content, since reading gigabytes back would defeat the
    // memory check at the end.
    EXPECT_EQ(fs::file_size(guardado), temporario::GIGABYTES_ESPARSOS);
    EXPECT_EQ(log, "[" + std::string(m.etiqueta) + "] ilegível guardado de lado: " + guardado + "\n");

    m.gravar();
    EXPECT_EQ(fs::file_size(guardado), temporario::GIGABYTES_ESPARSOS);
    EXPECT_FALSE(m.carregar());
  }
  // Covers the whole loop: loading, setting aside and writing again for each module must together
  // stay under 64 MiB of growth.
  EXPECT_LT(pico_de_memoria() - antes, 64u << 20);
}

// A data file kept elsewhere through a link: an unreadable one is moved as
// the link, and its target keeps its bytes; a readable one is read through
// the link and written through it, and the link stays.
TEST(DadosPorLink, ReadAndWrittenThroughTheLinkWhichStays) {
  temporario::Dados dados;
  fs::create_directories(dados.pasta());
  const std::string alvo = dados.raiz() / "sincronizada/prefs.json";
  const std::string arquivo = dados.arquivo("prefs.json");
  temporario::escrever(alvo, R"({"editar_habilitado": true})");
  // A relative target is resolved from the folder that holds the link, so it climbs two levels
  // from the data folder to reach the sibling folder.
  fs::create_symlink("../../sincronizada/prefs.json", arquivo);

  prefs::Estado estado;
  EXPECT_TRUE(prefs::ler(estado).editar_habilitado);
  // Changes a field other than the one in the file, so the text compared below has to hold both
  // the value read through the link and the new one.
  ASSERT_TRUE(prefs::alterar(estado, [](auto& p) { p.quit_on_last_close = true; }).ok());
  EXPECT_TRUE(eh_link(arquivo));
  EXPECT_EQ(fs::read_symlink(arquivo), "../../sincronizada/prefs.json");
  EXPECT_EQ(ler(alvo), prefs::texto_do_arquivo(prefs::ler(estado)));
  // A single name in each folder: the write left no temporary file on either side and did not set
  // anything aside.
  EXPECT_THAT(nomes(dados.pasta()), ElementsAre("prefs.json"));
  EXPECT_THAT(nomes(dados.raiz() / "sincronizada"), ElementsAre("prefs.json"));

  temporario::escrever(alvo, "{ruim");
  // A new state is needed because the first one already holds the good values and would not show
  // that the file has become unreadable.
  prefs::Estado outra_execucao;
  {
    temporario::ErroPadrao silencio;
    EXPECT_EQ(prefs::ler(outra_execucao), prefs::Prefs{});
  }
  const auto lista = nomes(dados.pasta());
  ASSERT_EQ(lista.size(), 1u);
  // The link was moved and its target was not touched, so the file kept elsewhere still has its
  // unreadable bytes at its own path.
  EXPECT_TRUE(eh_link(dados.arquivo(lista[0])));
  EXPECT_EQ(ler(alvo), "{ruim");
}

}  // namespace
