// Drafts, the diff against the disk, save-as and the start-up clean-up,
// through the dispatcher on real folders; the diff itself on a table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "alcance/leitura.hpp"
#include "chamador.hpp"
#include "escrita/chave.hpp"
#include "escrita/diff.hpp"
#include "escrita/fechamento.hpp"
#include "escrita/rascunhos.hpp"
#include "escrita/retencao.hpp"
#include "escrita/salvar_como.hpp"
#include "escrita/teto_da_pasta.hpp"
#include "escrita/trava.hpp"
#include "lib/tabela_de_comandos.hpp"
#include "prefs/prefs.hpp"

namespace {

using framework::Json;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// One hour is 3600 s of 10,000,000 units each.
constexpr std::int64_t HORA = 36000000000;  // in 100 ns

// Sets a file's last write time `idade` (100 ns units) before now; negative
// puts it in the future.
void envelhecer(const std::string& caminho, std::int64_t idade) {
  struct timespec agora {};
  ::clock_gettime(CLOCK_REALTIME, &agora);
  // The age is turned into nanoseconds and taken off a single total, so the split below needs no
  // borrow between seconds and nanoseconds. The remainder stays in range as long as the result
  // lies after 1970.
  const std::int64_t ns = static_cast<std::int64_t>(agora.tv_sec) * 1000000000 + agora.tv_nsec - idade * 100;
  struct timespec t[2];
  // UTIME_OMIT leaves the access time alone; the seconds beside it are then ignored, which is why
  // they are not set.
  t[0].tv_nsec = UTIME_OMIT;
  t[1].tv_sec = ns / 1000000000;
  t[1].tv_nsec = ns % 1000000000;
  // AT_SYMLINK_NOFOLLOW ages a link itself and not its target, which the clean-up test relies on.
  // A failed assertion leaves just this helper, and the calling test goes on.
  ASSERT_EQ(::utimensat(AT_FDCWD, caminho.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << caminho;
}

int modo(const std::string& c) {
  // Zeroed first, so that a file that cannot be examined gives mode 0 and not leftover memory.
  struct stat st {};
  ::stat(c.c_str(), &st);
  return st.st_mode & 07777;
}

std::size_t arquivos_em(const std::string& pasta) {
  std::error_code ec;
  std::size_t n = 0;
  // With the error code a missing folder counts as 0 files instead of throwing.
  for (const auto& e : fs::directory_iterator(pasta, ec)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// Fixture with one opened folder, editing switched on, drafts connected to the state and two
// windows, main and w2. A draft lives in two places, in the state under its window and as a file
// in the drafts folder, and the tests look at both.
class Rascunhos : public chamador::Comandos {
 protected:
  void SetUp() override {
    Comandos::SetUp();
    raiz = pasta / "raiz";
    fs::create_directories(raiz);
    temporario::escrever(raiz + "/a.txt", "um\ndois\n");
    permitir({raiz});
    ligar_edicao();
    escrita::ligar_rascunhos(*estado);
    app.registrar(estado);
    app.abrir("main");
    app.abrir("w2");
  }

  // Claims a file for a window directly in the state, without kl_edit_begin and its question. A
  // draft is accepted only from the window that holds this claim, so tests call it before salvar.
  void editar(const std::string& caminho, const std::string& rotulo = "main") {
    std::lock_guard lk(estado->edicoes.trava);
    estado->edicoes.dados[escrita::chave_de_caminho(caminho)] = rotulo;
  }
  chamador::Resposta salvar(const std::string& caminho, const std::string& texto, bool descartado = false,
                            const std::string& rotulo = "main") {
    return chamar("kl_draft_save",
                  Json{{"path", caminho}, {"texto", texto}, {"base_hash", "h"}, {"descartado", descartado}}, rotulo);
  }
  chamador::Resposta ler(const std::string& caminho) { return chamar("kl_draft_get", Json{{"path", caminho}}); }
  std::string pasta_r() const { return dados.arquivo("rascunhos"); }
  std::string arquivo_r(const std::string& caminho) const { return escrita::arquivo_do_documento(pasta_r(), caminho); }
  // A draft file written as the store writes it.
  void por_rascunho(const std::string& nome, const std::string& caminho, bool descartado, std::int64_t idade) {
    escrita::Rascunho r{caminho, "", "x", 1, descartado};
    temporario::escrever(pasta_r() + "/" + nome, escrita::json_do_rascunho(r));
    // Aged after the write, which would otherwise set the time back to now.
    envelhecer(pasta_r() + "/" + nome, idade);
  }

  std::string raiz;
  std::shared_ptr<escrita::EstadoEscrita> estado = std::make_shared<escrita::EstadoEscrita>();
  temporario::ErroPadrao log;
};

Json erro(const char* tipo) { return Json{{"tipo", tipo}}; }

TEST_F(Rascunhos, ADraftIsKeptReadBackAndDiscarded) {
  const std::string a = raiz + "/a.txt";
  EXPECT_EQ(salvar(a, "novo\n").valor, erro("fora_da_cerca"));
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] rascunho recusado: " + a + " não está em edição nesta janela\n"));
  editar(a, "w2");
  // The claim exists but belongs to w2, so the answer names that window; without any claim the
  // refusal above is the plain fora_da_cerca.
  EXPECT_EQ(salvar(a, "novo\n").valor, (Json{{"tipo", "ja_em_edicao"}, {"label", "w2"}}));
  editar(a);
  // A quote, a line break and a control character: each needs escaping in the JSON and must come
  // back unchanged.
  auto r = salvar(a, "novo \"t\"\n\x01");
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, nullptr);

  const std::string arquivo = arquivo_r(a);
  EXPECT_EQ(modo(pasta_r()), 0700);
  EXPECT_EQ(modo(arquivo), 0600);
  // The raw bytes are compared, because parsing would hide the order of the members, the form of
  // the escapes and the `.0` that ends the time stamp.
  const std::string bruto = *temporario::ler(arquivo);
  EXPECT_THAT(bruto, ::testing::StartsWith(R"({"path":")" + a + R"(","base_hash":"h","texto":"novo \"t\"\n\u0001","ts":)"));
  EXPECT_THAT(bruto, ::testing::EndsWith(".0,\"descartado\":false}"));
  EXPECT_EQ(estado->rascunhos_da_janela.dados.at("main").at(a).texto, "novo \"t\"\n\x01");

  // Another spelling of the same path must lead to the same draft, so the path is normalised
  // before the key is made.
  auto lido = ler(raiz + "//./a.txt");
  ASSERT_TRUE(lido.ok);
  EXPECT_EQ(lido.valor["texto"], "novo \"t\"\n\x01");
  EXPECT_EQ(lido.valor["descartado"], false);
  EXPECT_EQ(lido.valor.size(), 5u);

  EXPECT_EQ(chamar("kl_draft_discard", Json{{"path", pasta / "fora.txt"}}).valor, erro("fora_da_cerca"));
  // The refused discard must leave the window's copy in place; the accepted one below removes both
  // the copy and the file.
  EXPECT_TRUE(estado->rascunhos_da_janela.dados.count("main"));
  auto d = chamar("kl_draft_discard", Json{{"path", a}});
  EXPECT_TRUE(d.ok);
  EXPECT_FALSE(fs::exists(arquivo));
  EXPECT_FALSE(estado->rascunhos_da_janela.dados.count("main"));
  EXPECT_EQ(ler(a).valor, nullptr);
  // Discarding a draft that is already gone succeeds, so a caller may repeat it.
  EXPECT_TRUE(chamar("kl_draft_discard", Json{{"path", a}}).ok);
  EXPECT_EQ(ler(pasta / "fora.txt").valor, erro("fora_da_cerca"));
}

TEST_F(Rascunhos, SensitiveFilesAndOversizedTextsKeepNoDraft) {
  const std::string env = raiz + "/.env";
  temporario::escrever(env, "K=1\n");
  editar(env);
  // The save reports success although nothing is kept, on disk or in memory; even the drafts
  // folder is not created.
  EXPECT_TRUE(salvar(env, "K=2\n").ok);
  EXPECT_FALSE(fs::exists(pasta_r()));
  EXPECT_FALSE(estado->rascunhos_da_janela.dados.count("main"));
  // A draft placed there by hand is not offered either, so the rule holds for reading as well as
  // for saving.
  temporario::escrever(arquivo_r(env), escrita::json_do_rascunho({env, "", "K=3", 1, false}));
  EXPECT_EQ(ler(env).valor, nullptr);

  const std::string a = raiz + "/a.txt";
  editar(a);
  // The limit is 25 x 1024 x 1024 = 26214400 bytes and is inclusive: one byte more is refused.
  EXPECT_TRUE(salvar(a, std::string(26214400, 'x')).ok);
  EXPECT_EQ(salvar(a, std::string(26214401, 'x')).valor, erro("muito_grande"));
}

TEST_F(Rascunhos, OldAndUnreadableDraftsAreRemovedWhenAskedFor) {
  const std::string a = raiz + "/a.txt";
  struct Caso {
    std::string conteudo;
    std::int64_t idade;
    bool fica;
    const char* motivo;
  };
  const std::string bom = escrita::json_do_rascunho({a, "", "t", 1, false});
  // Just over 24 h is too old, while a time in the future is kept. The unreadable ones are each a
  // small step from a good draft: empty, cut by one byte, a time stamp given as a string, a byte
  // order mark in front, a member given twice, and one byte after the end.
  const std::vector<Caso> casos = {
      {bom, 23 * HORA, true, nullptr},
      {bom, -HORA, true, nullptr},
      {bom, 24 * HORA + 10, false, "mais de 24 h"},
      {"", 0, false, "ilegível"},
      {bom.substr(0, bom.size() - 1), 0, false, "ilegível"},
      {R"({"path":"x","base_hash":"","texto":"t","ts":"1"})", 0, false, "ilegível"},
      {"\xEF\xBB\xBF" + bom, 0, false, "ilegível"},
      {R"({"path":"x","path":"y","base_hash":"","texto":"t","ts":1})", 0, false, "ilegível"},
      {bom + "x", 0, false, "ilegível"},
  };
  for (const Caso& c : casos) {
    temporario::escrever(arquivo_r(a), c.conteudo);
    envelhecer(arquivo_r(a), c.idade);
    auto r = ler(a);
    ASSERT_TRUE(r.ok) << c.conteudo;
    // A kept draft comes back as an object, a removed one as null with success: an old or broken
    // draft is no error for the caller.
    EXPECT_EQ(r.valor.is_object(), c.fica) << c.conteudo;
    EXPECT_EQ(fs::exists(arquivo_r(a)), c.fica) << c.conteudo;
    if (c.motivo)
      EXPECT_THAT(log.texto(), HasSubstr("[escrita] rascunho " + arquivo_r(a) + " descartado (" + c.motivo + ")\n"));
  }
  // Unknown members go, a missing `descartado` is false.
  temporario::escrever(arquivo_r(a), R"({"ts":2,"outro":1,"texto":"t","base_hash":"b","path":")" + a + R"("})");
  // The members are given in another order, with one that the format does not have; the answer
  // holds just the five known ones.
  EXPECT_EQ(ler(a).valor, (Json{{"path", a}, {"base_hash", "b"}, {"texto", "t"}, {"ts", 2.0}, {"descartado", false}}));
  // A draft that names another file (names that are not UTF-8 share keys).
  temporario::escrever(arquivo_r(a), escrita::json_do_rascunho({raiz + "/outro.txt", "", "t", 1, false}));
  EXPECT_EQ(ler(a).valor, nullptr);
  // A folder under the draft's name is logged and stays.
  fs::remove(arquivo_r(a));
  fs::create_directories(arquivo_r(a));
  EXPECT_EQ(ler(a).valor, nullptr);
  // Only files are removed: a folder under that name may hold anything, so it is left and the
  // answer is null.
  EXPECT_TRUE(fs::is_directory(arquivo_r(a)));
}

TEST_F(Rascunhos, AFullFolderGivesUpOnlyDiscardedDraftsOldestFirst) {
  const std::string a = raiz + "/a.txt";
  editar(a);
  fs::create_directories(pasta_r());
  // 64 drafts, two discarded: the older discarded one goes first, though
  // ordinary ones are older still.
  for (int i = 0; i < 64; ++i)
    por_rascunho("f" + std::to_string(100 + i) + ".json", "/x", i == 40 || i == 50, (100 - i) * HORA / 10);
  // The 65th file needs one place. Ages fall from 10 h for f100 to 3.7 h for f163, all below the
  // 24 h limit; f140 is 6 h old and f150 5 h, so f140 goes. f100 is older than both but was not
  // discarded.
  ASSERT_TRUE(salvar(a, "t").ok);
  EXPECT_FALSE(fs::exists(pasta_r() + "/f140.json"));
  EXPECT_TRUE(fs::exists(pasta_r() + "/f150.json"));
  EXPECT_TRUE(fs::exists(pasta_r() + "/f100.json"));
  EXPECT_EQ(arquivos_em(pasta_r()), 64u);
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] pasta de rascunhos cheia: 1 rascunho(s) descartado(s) apagado(s)"));

  const std::string b = raiz + "/b.txt";
  editar(b);
  // The folder is full again with 64 files, so the second discarded draft gives way to this one.
  ASSERT_TRUE(salvar(b, "t").ok);
  EXPECT_FALSE(fs::exists(pasta_r() + "/f150.json"));

  // No discarded draft left: the drafts that hold unsaved text all stay,
  // whatever their age and although no window holds them.
  const std::string c = raiz + "/c.txt";
  editar(c);
  // The new draft is refused instead of pushing out text that someone may still want, and the
  // count shows that the refusal left no file behind.
  EXPECT_EQ(salvar(c, "t").valor, (Json{{"tipo", "rascunhos_cheios"}, {"motivo", "64 arquivos na pasta (máximo 64)"}}));
  EXPECT_TRUE(fs::exists(pasta_r() + "/f100.json"));
  EXPECT_EQ(arquivos_em(pasta_r()), 64u);

  // Replacing an existing draft adds no file.
  ASSERT_TRUE(salvar(a, "t2").ok);
}

TEST_F(Rascunhos, AnEarlierSessionsUnsavedDraftOutlivesAFullFolder) {
  // What a crash left: an ordinary draft, an hour old, that no window of
  // this session holds.
  const std::string velho = raiz + "/velho.txt";
  fs::create_directories(pasta_r());
  temporario::escrever(arquivo_r(velho), escrita::json_do_rascunho({velho, "h", "texto da sessão anterior", 1, false}));
  envelhecer(arquivo_r(velho), HORA);
  ASSERT_EQ(ler(velho).valor["texto"], "texto da sessão anterior");

  for (int i = 0; i < 64; ++i) {
    const std::string c = raiz + "/n" + std::to_string(i) + ".txt";
    editar(c);
    auto r = salvar(c, "novo");
    // The old draft takes one of the 64 places, so n0 to n62 fill the other 63 and n63 finds the
    // folder full.
    if (i < 63) {
      ASSERT_TRUE(r.ok) << i << " " << r.valor;
    } else {
      EXPECT_EQ(r.valor, (Json{{"tipo", "rascunhos_cheios"}, {"motivo", "64 arquivos na pasta (máximo 64)"}}));
    }
  }
  EXPECT_EQ(ler(velho).valor["texto"], "texto da sessão anterior");
  // A refused save must not leave a file that would later be offered as a draft.
  EXPECT_EQ(ler(raiz + "/n63.txt").valor, nullptr);
}

TEST_F(Rascunhos, TheByteCeilingMakesRoomFromDiscardedDraftsOnly) {
  fs::create_directories(pasta_r());
  // Sparse: the size counts, not the blocks. Not a draft, so not known to
  // hold nothing: it stays.
  const std::string grande = pasta_r() + "/grande.json";
  { std::ofstream(grande) << ""; }
  // Leaves 5000 bytes below the ceiling of 256 x 1024 x 1024 = 268435456. The discarded draft
  // takes more than 4500 of them, so the 1000 bytes saved next fit only once it is gone.
  fs::resize_file(grande, 268435456 - 5000);
  envelhecer(grande, HORA);
  temporario::escrever(pasta_r() + "/descartado.json",
                       escrita::json_do_rascunho({"/d", "", std::string(4500, 'x'), 1, true}));
  const std::string a = raiz + "/a.txt";
  editar(a);
  ASSERT_TRUE(salvar(a, std::string(1000, 'x')).ok);
  EXPECT_FALSE(fs::exists(pasta_r() + "/descartado.json"));
  EXPECT_TRUE(fs::exists(grande));
  const std::string b = raiz + "/b.txt";
  editar(b);
  // The text alone would fill the 5000 bytes, and the draft of a.txt already uses part of them.
  // With no discarded draft left, the save is refused and the large file stays.
  EXPECT_EQ(salvar(b, std::string(5000, 'x')).valor["tipo"], "rascunhos_cheios");
  EXPECT_TRUE(fs::exists(grande));
}

// A draft file of gigabytes (a sparse one costs its maker nothing) is none the
// store wrote: never read, offered or deleted, even when it ends as a
// discarded draft does and the folder needs room.
TEST_F(Rascunhos, AFileOfGigabytesIsNeitherReadNorDeleted) {
  // Taken before the first read, so the comparison at the end shows what this test added to the
  // peak.
  const std::uint64_t antes = temporario::pico_de_memoria();
  const std::string a = raiz + "/a.txt";
  temporario::escrever_esparso(arquivo_r(a));
  auto r = ler(a);
  ASSERT_TRUE(r.ok) << r.valor;
  // The answer is null, as if there were no draft, and the unchanged size shows that the file was
  // not touched.
  EXPECT_EQ(r.valor, nullptr);
  EXPECT_EQ(fs::file_size(arquivo_r(a)), temporario::GIGABYTES_ESPARSOS);
  EXPECT_THAT(log.texto(), HasSubstr("[escrita] rascunho " + arquivo_r(a) + " ignorado (grande demais)\n"));

  // The ending now looks like that of a discarded draft, which would be deleted to make room if
  // the ending alone decided.
  std::ofstream(arquivo_r(a), std::ios::binary | std::ios::app) << ",\"descartado\":true}";
  const std::string b = raiz + "/b.txt";
  editar(b);
  EXPECT_EQ(salvar(b, "t").valor["tipo"], "rascunhos_cheios");
  EXPECT_TRUE(fs::exists(arquivo_r(a)));
  // The limit is 64 x 1024 x 1024 = 67108864 bytes, far below the size of the file, so reading it
  // whole would show here.
  EXPECT_LT(temporario::pico_de_memoria() - antes, 64u << 20);
}

TEST_F(Rascunhos, ReplacingADraftCountsItsNewSizeAgainstTheByteCeiling) {
  fs::create_directories(pasta_r());
  const std::string grande = pasta_r() + "/grande.json";
  { std::ofstream(grande) << ""; }
  // Leaves 20000 bytes for the draft of a.txt. Its texts grow by 5000, 10000 and 15000 bytes; if
  // the replaced file still counted, the third would need more than 10000 + 15000 and fail.
  fs::resize_file(grande, 268435456 - 20000);
  const std::string a = raiz + "/a.txt";
  editar(a);
  // Each replacement of a's draft may grow only up to the ceiling.
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(salvar(a, std::string(i * 5000, 'x')).ok) << i;
  // The text fills the free space by itself and the JSON around it goes over.
  auto r = salvar(a, std::string(20000, 'x'));
  EXPECT_EQ(r.valor["tipo"], "rascunhos_cheios");
  EXPECT_THAT(r.valor["motivo"].get<std::string>(), HasSubstr(" bytes na pasta (máximo 268435456)"));
  // The refusal comes before the old file is replaced, so the last accepted text is still there.
  EXPECT_EQ(ler(a).valor["texto"], std::string(15000, 'x'));
  // A smaller text always fits.
  ASSERT_TRUE(salvar(a, "curto").ok);
  EXPECT_EQ(ler(a).valor["texto"], "curto");
}

TEST_F(Rascunhos, DraftsOfOneFileLandInTheOrderTheyArrived) {
  const std::string a = raiz + "/a.txt";
  editar(a);
  // Forty saves of one file are sent without waiting for any answer, and the answers are collected
  // afterwards. If the saves could overtake each other, an earlier text might be the one that
  // stays.
  std::vector<std::shared_ptr<falsos::RespostaFalsa>> respostas;
  for (int i = 0; i < 40; ++i) {
    auto r = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c{"kl_draft_save",
                         Json{{"path", a}, {"texto", "versão " + std::to_string(i)}, {"base_hash", ""}, {"descartado", false}},
                         "main", &app, r};
    ASSERT_TRUE(lib::despachar_comando(c));
    respostas.push_back(r);
  }
  for (auto& r : respostas) ASSERT_TRUE(r->esperar()->first);
  // Read without the lock, after every answer has arrived. Memory and disk must both hold the last
  // text sent.
  EXPECT_EQ(estado->rascunhos_da_janela.dados.at("main").at(a).texto, "versão 39");
  EXPECT_EQ(ler(a).valor["texto"], "versão 39");
}

TEST_F(Rascunhos, AForcedCloseWritesThePendingDraftsToDisk) {
  const std::string a = raiz + "/a.txt";
  editar(a);
  ASSERT_TRUE(salvar(a, "não salvo").ok);
  // With the file gone, the text exists only in the window's copy, so what is read back below must
  // have been written from memory.
  fs::remove(arquivo_r(a));
  EXPECT_EQ(escrita::guardar_pendentes(*estado, std::string("main"), false), 1u);
  EXPECT_EQ(ler(a).valor["texto"], "não salvo");
  EXPECT_TRUE(chamar("kl_quit_confirmed", Json::object()).ok);
  // A confirmed quit keeps the draft but marks it discarded, which also makes it one that a full
  // folder may give up.
  EXPECT_EQ(ler(a).valor["descartado"], true);
}

// ----- the folder ceiling ----------------------------------------------------

TEST(TetoDaPasta, CountsTheFolderOwnFilesAgainstBothCeilings) {
  temporario::Pasta p;
  for (int i = 0; i < 63; ++i) temporario::escrever(p / ("f" + std::to_string(i)), "x");
  fs::create_directories(p / "sub");
  fs::create_symlink(p / "f0", p / "ligacao");
  temporario::escrever(p / ".oculto", "");
  // 64 files now: the hidden one counts, the folder and the link do not.
  EXPECT_EQ(escrita::conferir_teto_da_pasta(p.caminho(), p / "novo", 1, 65), std::nullopt);
  EXPECT_EQ(escrita::conferir_teto_da_pasta(p.caminho(), p / "novo", 1, 64), "64 arquivos na pasta (máximo 64)");
  // f1 exists, so writing it replaces a file and the file ceiling does not apply, even with 64
  // files against a maximum of 1.
  EXPECT_EQ(escrita::conferir_teto_da_pasta(p.caminho(), p / "f1", 1, 1), std::nullopt);
  // A missing folder, or a file where the folder should be, holds nothing to count, so the check
  // passes even with a maximum of 0.
  EXPECT_EQ(escrita::conferir_teto_da_pasta(p / "falta", p / "falta/x", 1, 0), std::nullopt);
  EXPECT_EQ(escrita::conferir_teto_da_pasta(p / "f2", p / "f2/x", 1, 0), std::nullopt);
  // 63 bytes there.
  EXPECT_EQ(escrita::conferir_teto_da_pasta(p.caminho(), p / "novo", 268435456 - 63, 100), std::nullopt);
  // 63 bytes there plus 268435394 new ones make 268435457, one over; the line before lands on the
  // ceiling exactly and passes.
  EXPECT_EQ(escrita::conferir_teto_da_pasta(p.caminho(), p / "novo", 268435456 - 62, 100),
            "268435457 bytes na pasta (máximo 268435456)");
  // The sum stops at the largest 64-bit value. Wrapping round would give 62 bytes and let the
  // write through.
  EXPECT_EQ(escrita::conferir_teto_da_pasta(p.caminho(), p / "novo", UINT64_MAX, 100),
            "18446744073709551615 bytes na pasta (máximo 268435456)");
}

TEST(TetoDaPasta, AReplacementAddsNoFileButCountsItsNewSize) {
  temporario::Pasta p;
  // 64 files: 63 of one byte and one sparse file that fills the rest but 100
  // bytes, so the folder holds 268435456 - 100 + 63 bytes.
  for (int i = 0; i < 63; ++i) temporario::escrever(p / ("f" + std::to_string(i)), "x");
  temporario::escrever(p / "grande", "");
  fs::resize_file(p / "grande", 268435456 - 100);
  const auto teto = [&](const std::string& alvo, std::uint64_t novo) {
    return escrita::conferir_teto_da_pasta(p.caminho(), alvo, novo, 64);
  };
  EXPECT_EQ(teto(p / "novo", 1), "64 arquivos na pasta (máximo 64)");
  // f0's one byte replaced by 38: exactly at the ceiling; 39 is over it.
  EXPECT_EQ(teto(p / "f0", 38), std::nullopt);
  EXPECT_EQ(teto(p / "f0", 39), "268435457 bytes na pasta (máximo 268435456)");
  // Over the ceiling already: what does not grow still passes.
  fs::resize_file(p / "grande", 268435456);
  // The folder now holds 268435456 + 63 = 268435519 bytes. One byte for one byte does not grow it
  // and passes; two bytes make 268435520 and are refused. This lets a user shorten a file in a
  // folder that is already too full.
  EXPECT_EQ(teto(p / "f0", 1), std::nullopt);
  EXPECT_EQ(teto(p / "f0", 2), "268435520 bytes na pasta (máximo 268435456)");
  // A link under the name is no file of the folder: writing there adds one.
  fs::remove(p / "f1");
  fs::create_symlink(p / "f2", p / "f1");
  fs::remove(p / "grande");
  // Without f1 and `grande` 62 files are left, so one more fits; the two added next bring the
  // count to 64.
  EXPECT_EQ(teto(p / "f1", 1), std::nullopt);
  temporario::escrever(p / "outro", "x");
  temporario::escrever(p / "outro2", "x");
  EXPECT_EQ(teto(p / "f1", 1), "64 arquivos na pasta (máximo 64)");
}

// ----- the start-up clean-up -------------------------------------------------

TEST(Retencao, DeletesAgedDraftsAndBackupsBeyondTheNewestThreeOrThirtyDays) {
  // Drafts go by age alone, here with a name that lacks .json as well. A backup stays only if it
  // is among the newest three of its document and not older than thirty days; failing either is
  // enough to delete it.
  temporario::Pasta p;
  temporario::ErroPadrao log;
  const std::string r = p / "rascunhos", b = p / "backup";
  const std::int64_t dia = 24 * HORA;
  temporario::escrever(r + "/novo.json", "x");
  envelhecer(r + "/novo.json", 23 * HORA);
  temporario::escrever(r + "/velho", "x");
  envelhecer(r + "/velho", 25 * HORA);
  temporario::escrever(r + "/futuro.json", "x");
  // A time in the future gives no age past the limit, so a clock that was set back does not cost
  // the user a draft.
  envelhecer(r + "/futuro.json", -dia);
  fs::create_directories(r + "/pasta");
  envelhecer(r + "/pasta", 40 * dia);
  fs::create_symlink(r + "/novo.json", r + "/ligacao");
  // The link itself is made 40 days old, so it stays because it is not a regular file, not because
  // it is young.
  envelhecer(r + "/ligacao", 40 * dia);
  // Five copies a day old of one document, five 40 days old of another.
  for (int i = 0; i < 5; ++i) {
    // The part before the hyphen names the document and the part after it tells the copies apart,
    // so the two groups of five are counted separately.
    const std::string n = "0123456789abcdef-000000000000" + std::to_string(i) + ".bak";
    temporario::escrever(b + "/" + n, "x");
    envelhecer(b + "/" + n, dia);
    const std::string v = "fedcba9876543210-000000000000" + std::to_string(i) + ".bak";
    temporario::escrever(b + "/" + v, "x");
    envelhecer(b + "/" + v, 40 * dia);
  }
  // Names at the edge of the pattern: x.BAK and .bak do not count as backups and stay, while
  // semhifen.bak does and goes by its age.
  for (const char* n : {"x.BAK", ".bak", "semhifen.bak"}) {
    temporario::escrever(b + "/" + n, "x");
    envelhecer(b + "/" + n, 40 * dia);
  }
  const auto a = escrita::aplicar_retencao(r, b, escrita::agora_em_filetime());
  EXPECT_EQ(a.rascunhos, 1u);
  // Two copies beyond the newest three of the first document, all five old copies of the second,
  // and semhifen.bak: 8 in all.
  EXPECT_EQ(a.backups, 2u + 5u + 1u);
  EXPECT_TRUE(fs::exists(r + "/novo.json"));
  EXPECT_TRUE(fs::exists(r + "/futuro.json"));
  EXPECT_FALSE(fs::exists(r + "/velho"));
  EXPECT_TRUE(fs::is_directory(r + "/pasta"));
  EXPECT_TRUE(fs::is_symlink(r + "/ligacao"));
  std::vector<std::string> restam;
  for (const auto& e : fs::directory_iterator(b)) restam.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted before they are compared.
  std::sort(restam.begin(), restam.end());
  EXPECT_EQ(restam, (std::vector<std::string>{".bak", "0123456789abcdef-0000000000002.bak",
                                              "0123456789abcdef-0000000000003.bak",
                                              "0123456789abcdef-0000000000004.bak", "x.BAK"}));

  // No drafts folder given and a backup folder that does not exist: both are skipped, and nothing
  // is counted.
  const auto nada = escrita::aplicar_retencao(std::nullopt, p / "falta", escrita::agora_em_filetime());
  EXPECT_EQ(nada.rascunhos + nada.backups, 0u);
}

// ----- the diff --------------------------------------------------------------

std::string diff(std::string_view a, std::string_view b) {
  // Runs on the real clock; the test of the time limit passes a clock of its own instead.
  return escrita::diff_unificado(a, b, [] { return std::chrono::steady_clock::now(); });
}

TEST(Diff, AnswersUnifiedHunksWithThreeLinesOfContext) {
  struct Caso {
    const char* nome;
    std::string disco, editor, esperado;
  };
  const std::string dez = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  // Equal texts give an empty string, without even the two header lines. In a hunk header a count
  // of 1 is left out, as in `-1 +1`, and an empty side is `0,0`. Three lines of context on each
  // side join two changes with six unchanged lines between them; with seven, the middle one, here
  // `4`, falls outside and the hunk splits.
  const std::vector<Caso> casos = {
      {"equal", "a\nb\n", "a\nb\n", ""},
      {"insert at start", "a\nb\n", "x\na\nb\n", "--- disco\n+++ editor\n@@ -1,2 +1,3 @@\n+x\n a\n b\n"},
      {"insert at end", dez, dez + "11\n", "--- disco\n+++ editor\n@@ -8,3 +8,4 @@\n 8\n 9\n 10\n+11\n"},
      {"delete in the middle", dez, "1\n2\n3\n4\n6\n7\n8\n9\n10\n",
       "--- disco\n+++ editor\n@@ -2,7 +2,6 @@\n 2\n 3\n 4\n-5\n 6\n 7\n 8\n"},
      {"change at start", "a\nb\nc\nd\ne\n", "z\nb\nc\nd\ne\n", "--- disco\n+++ editor\n@@ -1,4 +1,4 @@\n-a\n+z\n b\n c\n d\n"},
      {"change at end", "a\nb\nc\nd\ne\n", "a\nb\nc\nd\nz\n", "--- disco\n+++ editor\n@@ -2,4 +2,4 @@\n b\n c\n d\n-e\n+z\n"},
      {"no final newline in the editor", "a\n", "a", "--- disco\n+++ editor\n@@ -1 +1 @@\n-a\n+a\n\\ No newline at end of file\n"},
      {"no final newline on disk", "a\nb", "a\nc",
       "--- disco\n+++ editor\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
      {"empty disk", "", "a\nb\nc\n", "--- disco\n+++ editor\n@@ -0,0 +1,3 @@\n+a\n+b\n+c\n"},
      {"everything deleted", "a\nb\n", "", "--- disco\n+++ editor\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
      {"replaced lines: removals first", "a\nb\nc\n", "a\nx\ny\nc\n", "--- disco\n+++ editor\n@@ -1,3 +1,4 @@\n a\n-b\n+x\n+y\n c\n"},
      {"six unchanged lines: one hunk", "x\n1\n2\n3\n4\n5\n6\ny\n", "X\n1\n2\n3\n4\n5\n6\nY\n",
       "--- disco\n+++ editor\n@@ -1,8 +1,8 @@\n-x\n+X\n 1\n 2\n 3\n 4\n 5\n 6\n-y\n+Y\n"},
      {"seven unchanged lines: two hunks", "x\n1\n2\n3\n4\n5\n6\n7\ny\n", "X\n1\n2\n3\n4\n5\n6\n7\nY\n",
       "--- disco\n+++ editor\n@@ -1,4 +1,4 @@\n-x\n+X\n 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-y\n+Y\n"},
  };
  for (const Caso& c : casos) EXPECT_EQ(diff(c.disco, c.editor), c.esperado) << c.nome;
}

TEST(Diff, FindsAShortestScriptBetweenScatteredChanges) {
  // Myers' classic pair: ABCABBA against CBABAC has 5 edits.
  std::string a, b;
  for (char ch : std::string("ABCABBA")) a += std::string(1, ch) + "\n";
  for (char ch : std::string("CBABAC")) b += std::string(1, ch) + "\n";
  // The longest common subsequence has 4 lines, so a shortest script has 7 + 6 - 2 x 4 = 5 edits.
  // More would still be a correct diff, but not a shortest one.
  const std::string d = diff(a, b);
  int edicoes = 0;
  // Counts lines that begin with + or - and skips the two headers. compare returns nonzero when
  // the text differs, so both comparisons must be nonzero for a line to count.
  for (std::size_t i = 0; i < d.size(); ++i)
    if ((i == 0 || d[i - 1] == '\n') && (d[i] == '+' || d[i] == '-') && d.compare(i, 3, "---") && d.compare(i, 3, "+++"))
      ++edicoes;
  EXPECT_EQ(edicoes, 5) << d;
}

TEST(Diff, PastItsTimeTheComparisonCoarsensButStaysCorrect) {
  // The clock jumps past the limit after the first look: the region between
  // the common first and last lines is reported whole.
  int leituras = 0;
  const auto t0 = std::chrono::steady_clock::now();
  // The first reading is the start, each later one is 3 s on, so the limit is passed without the
  // test having to wait.
  escrita::Relogio relogio = [&] { return t0 + (leituras++ == 0 ? std::chrono::seconds(0) : std::chrono::seconds(3)); };
  const std::string d = escrita::diff_unificado("a\n1\nb\n2\nz\n", "a\nx\nb\ny\nz\n", relogio);
  // The shared `a` and `z` are still recognised, but `b`, shared too, is removed and added again.
  // The result is longer and still turns one text into the other; the same input on the real clock
  // below keeps `b`.
  EXPECT_EQ(d, "--- disco\n+++ editor\n@@ -1,5 +1,5 @@\n a\n-1\n-b\n-2\n+x\n+b\n+y\n z\n");
  EXPECT_EQ(diff("a\n1\nb\n2\nz\n", "a\nx\nb\ny\nz\n"),
            "--- disco\n+++ editor\n@@ -1,5 +1,5 @@\n a\n-1\n+x\n b\n-2\n+y\n z\n");
}

TEST_F(Rascunhos, TheDiffComparesTheDiskWithTheEditorWhateverTheLineEndings) {
  const std::string a = raiz + "/crlf.txt";
  temporario::escrever(a, "\xEF\xBB\xBFum\r\ndois\r\n");
  // The byte order mark is dropped and CRLF, a lone CR and LF all count as one line end, so a file
  // that differs from the editor just in these shows no change.
  EXPECT_EQ(chamar("kl_diff", Json{{"path", a}, {"texto", "um\rdois\n"}}).valor, "");
  EXPECT_EQ(chamar("kl_diff", Json{{"path", a}, {"texto", "um\ntrês\n"}}).valor,
            "--- disco\n+++ editor\n@@ -1,2 +1,2 @@\n um\n-dois\n+três\n");
  // The missing file is reported although the text is too large as well: the disk is looked at
  // before the size of the text.
  EXPECT_EQ(chamar("kl_diff", Json{{"path", raiz + "/falta"}, {"texto", std::string(26214401, 'x')}}).valor,
            erro("arquivo_sumiu"));
  EXPECT_EQ(chamar("kl_diff", Json{{"path", a}, {"texto", std::string(26214401, 'x')}}).valor, erro("muito_grande"));
  EXPECT_EQ(chamar("kl_diff", Json{{"path", pasta / "fora"}, {"texto", ""}}).valor, erro("fora_da_cerca"));
}

// ----- save-as ---------------------------------------------------------------

TEST(NomeProposto, KeepsOnlyTheLastPieceTrimmed) {
  // Both kinds of slash separate pieces, whatever the platform, so a suggested name cannot lead
  // into another folder.
  EXPECT_EQ(escrita::nome_proposto("a/b\\c.txt", true), "c.txt");
  // The ideographic space U+3000 is trimmed like an ordinary one.
  EXPECT_EQ(escrita::nome_proposto("  nota.md \u3000", true), "nota.md");
  // Blank, ending in a slash, or just `..`: no usable name is left, so a default is proposed, in
  // Portuguese or English according to the flag.
  for (const char* vazio : {"   ", "pasta/", ".."}) {
    EXPECT_EQ(escrita::nome_proposto(vazio, true), "sem título.txt");
    EXPECT_EQ(escrita::nome_proposto(vazio, false), "untitled.txt");
  }
}

TEST_F(Rascunhos, SaveAsWritesANewFileAndClaimsIt) {
  const Json args{{"texto", "um\ndois\n"}, {"nome_sugerido", "x/a.txt"}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "crlf"}};
  app.resposta_do_destino = std::nullopt;
  // A cancelled dialog answers null and not an error. The dialog was still offered a.txt, the last
  // piece of the suggested x/a.txt.
  EXPECT_EQ(chamar("kl_write_file_as", args).valor, nullptr);
  ASSERT_EQ(app.destinos.size(), 1u);
  EXPECT_EQ(app.destinos[0].nome, "a.txt");

  const std::string novo = pasta / "fora/novo.txt";
  fs::create_directories(pasta / "fora");
  // The destination lies outside the folder opened in SetUp; choosing it in the dialog is what
  // opens it, as the read below shows.
  app.resposta_do_destino = novo;
  auto r = chamar("kl_write_file_as", args);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(*temporario::ler(novo), "um\r\ndois\r\n");
  EXPECT_EQ(r.valor["path"], novo);
  // um and dois with two bytes of line end each: 4 + 6 = 10. Size and hash describe the bytes on
  // disk, not the text that the editor sent.
  EXPECT_EQ(r.valor["size"], 10);
  EXPECT_EQ(r.valor["hash"], alcance::sha256_hex("um\r\ndois\r\n"));
  EXPECT_EQ(r.valor["aviso"], nullptr);
  EXPECT_EQ(r.valor["sensivel"], false);
  // Nothing was overwritten, so there is nothing to back up.
  EXPECT_FALSE(fs::exists(dados.arquivo("backup")));
  // Allowed, unlocked and claimed for the calling window.
  EXPECT_EQ(chamar("kl_read_file", Json{{"path", novo}}).ok, true);
  EXPECT_EQ(estado->edicoes.dados.at(escrita::chave_de_caminho(novo)), "main");
  EXPECT_TRUE(salvar(novo, "rascunho").ok);
  // Another window cannot save over it; the same window can, keeping a copy.
  EXPECT_EQ(chamar("kl_write_file_as", args, "w2").valor, (Json{{"tipo", "ja_em_edicao"}, {"label", "main"}}));
  auto de_novo = chamar("kl_write_file_as", Json{{"texto", "três"}, {"nome_sugerido", "a"}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}});
  ASSERT_TRUE(de_novo.ok) << de_novo.valor;
  EXPECT_EQ(*temporario::ler(novo), "três");
  std::vector<std::string> copias;
  for (const auto& e : fs::directory_iterator(dados.arquivo("backup"))) copias.push_back(*temporario::ler(e.path().string()));
  // The copy holds the former bytes with their CRLF, although the new save uses LF.
  EXPECT_EQ(copias, std::vector<std::string>{"um\r\ndois\r\n"});
}

TEST_F(Rascunhos, SaveAsRefusesWhatASaveWouldRefuse) {
  auto args = [](std::string texto, const char* eol = "lf") {
    return Json{{"texto", std::move(texto)}, {"nome_sugerido", "a"}, {"encoding", "windows-1252"}, {"bom", false}, {"eol", eol}};
  };
  app.resposta_do_destino = pasta / "falta/novo.txt";
  // The destination's folder has to exist; save-as does not create it.
  EXPECT_EQ(chamar("kl_write_file_as", args("a")).valor, erro("arquivo_sumiu"));
  app.resposta_do_destino = pasta / "novo.txt";
  // U+4E00 has no place in windows-1252, so the save is refused and names the character instead of
  // writing a substitute.
  EXPECT_EQ(chamar("kl_write_file_as", args("\u4e00")).valor,
            (Json{{"tipo", "caractere_sem_mapa"}, {"caractere", "\u4e00"}, {"codificacao", "windows-1252"}}));
  EXPECT_EQ(chamar("kl_write_file_as", args(std::string(26214401, 'x'))).valor, erro("muito_grande"));
  EXPECT_FALSE(chamar("kl_write_file_as", args("a", "nl")).ok);
  EXPECT_FALSE(fs::exists(pasta / "novo.txt"));
  prefs::Prefs pr;
  // Default preferences have editing off, and saving under a new name obeys that switch too.
  prefs::gravar(*app.estado<prefs::Estado>(), pr);
  EXPECT_EQ(chamar("kl_write_file_as", args("a")).valor, erro("edicao_desligada"));
}

TEST_F(Rascunhos, RecreatingAVanishedFileCanSwitchToUtf8) {
  const std::string a = raiz + "/a.txt";
  editar(a);
  {
    std::lock_guard lk(estado->desbloqueados.trava);
    // Unlocking the folder and the claim above replace kl_edit_begin, so the write reaches the
    // recreation step without a question.
    estado->desbloqueados.dados.insert(raiz);
  }
  fs::remove(a);
  const Json recriar{{"encoding", "windows-1252"}, {"bom", true}, {"eol", "lf"}};
  // The file is gone, so the base has nothing real to compare with. `recriar` carries the encoding
  // and line ends to use, and salvar_como_utf8 overrides the encoding, which could not hold this
  // character.
  auto r = chamar("kl_write_file", Json{{"path", a}, {"texto", "\u4e00\n"}, {"base", {{"modified", 0}, {"size", 0}, {"hash", ""}}},
                                        {"opcoes", {{"recriar", recriar}, {"salvar_como_utf8", true}}}});
  ASSERT_TRUE(r.ok) << r.valor;
  // The exact bytes show that the switch to UTF-8 drops the byte order mark that `recriar` asked
  // for.
  EXPECT_EQ(*temporario::ler(a), "\u4e00\n");
}

}  // namespace
