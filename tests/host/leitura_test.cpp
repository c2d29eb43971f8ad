/*
 * Tests the reading side of the host: first the small functions that make up parts of the reply,
 * then the commands `kl_read_file`, `kl_stat` and `kl_are_dirs` called as a page would call them.
 * The command tests create real files under an allowed root and compare the reply with values
 * worked out here, such as hashes, dates and line-ending counts. Refusals are compared by their
 * exact text, which tells a path outside the allowed places from a failed read. The dates and link
 * targets are set by hand, so the results do not depend on when the tests run.
 */
#include "alcance/leitura.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "chamador.hpp"
#include "platform/arquivo_regular.hpp"

namespace {

namespace fs = std::filesystem;
using alcance::ContagemDeFins;
using chamador::erro_leitura;
using framework::Json;

// The refusal for paths outside the allowed roots, shared by the tests of reading and of
// `kl_stat`.
constexpr const char* FORA = "Fora do que você abriu: o Kelvaro só lê arquivos e pastas que você mesmo apontou.";

// Works out the expected hash through GLib. The string from `g_checksum_get_string` belongs to the
// checksum, so it is copied before the checksum is freed.
std::string sha256(std::string_view b) {
  GChecksum* c = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(c, reinterpret_cast<const guchar*>(b.data()), static_cast<gssize>(b.size()));
  std::string s = g_checksum_get_string(c);
  g_checksum_free(c);
  return s;
}

// Sets access and modification time to the same value. With `seguir` false the link itself is
// dated instead of its target. A failed assertion leaves just this helper, and the calling test
// goes on.
void datar(const std::string& caminho, time_t s, long ns, bool seguir = true) {
  const timespec t[2] = {{s, ns}, {s, ns}};
  ASSERT_EQ(::utimensat(AT_FDCWD, caminho.c_str(), t, seguir ? 0 : AT_SYMLINK_NOFOLLOW), 0) << caminho;
}

// ---------------------------------------------------------------------------
// Pieces of the payload

TEST(Leitura, LineEndingsAreCountedOnTheDecodedText) {
  // The counts stand in the order lf, crlf, cr. A CR followed by LF counts once as crlf:
  // "\r\r\n\n" is one lone CR, one pair and one lone LF, giving {1, 1, 1}. More than one kind
  // makes "misto", and text without line endings is reported as "lf".
  struct Caso {
    const char* texto;
    ContagemDeFins contagem;
    const char* eol;
  };
  const Caso casos[] = {
      {"", {0, 0, 0}, "lf"},
      {"sem fim", {0, 0, 0}, "lf"},
      {"a\r\nb\r\n", {0, 2, 0}, "crlf"},
      {"a\nb\r\n", {1, 1, 0}, "misto"},
      {"a\rb", {0, 0, 1}, "cr"},
      {"a\nb\r", {1, 0, 1}, "misto"},
      {"\r", {0, 0, 1}, "cr"},
      {"\r\r\n\n", {1, 1, 1}, "misto"},
      {"\n\n\n", {3, 0, 0}, "lf"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.texto)));
    const auto contagem = alcance::contar_fins_de_linha(c.texto);
    EXPECT_EQ(contagem, c.contagem);
    EXPECT_EQ(alcance::fim_de_linha(contagem), c.eol);
  }
}

// Fractions are cut, not rounded: 999999 ns is still 0 ms, and 1700000000 s with 123456789 ns
// gives 1700000000123. Times before 1970 become 0 instead of negative.
TEST(Leitura, TimeRuleIsWholeMillisecondsSince1970) {
  struct Caso {
    timespec t;
    double ms;
  };
  const Caso casos[] = {
      {{0, 0}, 0},          {{0, 999999}, 0},       {{0, 1000000}, 1}, {{1700000000, 123456789}, 1700000000123.0},
      {{-1, 999999999}, 0}, {{-86400 * 365, 0}, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.t.tv_sec) + "." + std::to_string(c.t.tv_nsec));
    EXPECT_EQ(platform::milissegundos_desde_1970(c.t), c.ms);
  }
  // This scale counts steps of 100 ns from the year 1601. The 11,644,473,600 seconds between then
  // and 1970, times ten million, give this number.
  EXPECT_EQ(platform::filetime({0, 0}), 116444736000000000);
}

// Trailing slashes and a final "." are ignored. Where no last name remains, as in "/" or "a/..",
// the whole path is returned. Bytes that are not UTF-8 come back as U+FFFD.
TEST(Leitura, NameOfAPath) {
  const std::pair<const char*, const char*> casos[] = {
      {"/a/b.txt", "b.txt"},
      {"/a/b/", "b"},
      {"/", "/"},
      {"a/..", "a/.."},
      {"x", "x"},
      {"/a/./", "a"},
      {"/a/\xff.txt", "\xEF\xBF\xBD.txt"},
  };
  for (const auto& [caminho, nome] : casos) EXPECT_EQ(alcance::nome_do_caminho(caminho), nome) << caminho;
}

// Several error codes share one text, and the messages carry the file's name without its folder.
// EIO shows the general text for a failure with no wording of its own.
TEST(Leitura, ErrorTextsByKindOfFailure) {
  const std::pair<int, const char*> casos[] = {
      {ENOENT, "nome.txt não está mais lá: foi movido, renomeado ou apagado."},
      {ENOTDIR, "nome.txt não está mais lá: foi movido, renomeado ou apagado."},
      {EACCES, "Sem permissão para ler nome.txt."},
      {EPERM, "Sem permissão para ler nome.txt."},
      {ETIMEDOUT, "A conexão com o local de nome.txt se perdeu."},
      {ECONNRESET, "A conexão com o local de nome.txt se perdeu."},
      {EHOSTUNREACH, "A conexão com o local de nome.txt se perdeu."},
      {EISDIR, "nome.txt virou uma pasta — não há arquivo para mostrar."},
      {EIO, "Não deu para ler nome.txt."},
  };
  for (const auto& [erro, texto] : casos)
    EXPECT_EQ(alcance::mensagem_de_erro_de_leitura(erro, "/pasta/nome.txt"), texto) << erro;
}

// Divides by 1,048,576 and keeps one decimal. One byte over 25 MiB therefore still prints as
// "25.0", which is why the refusal of too large a file names 25.0 MB beside a limit of 25 MB.
TEST(Leitura, MegabytesWithOneDecimalAndAPoint) {
  const std::pair<std::uint64_t, const char*> casos[] = {
      {26214401, "25.0"}, {10485761, "10.0"}, {0, "0.0"}, {1572864, "1.5"}, {104857600, "100.0"}};
  for (const auto& [bytes, texto] : casos) EXPECT_EQ(alcance::megabytes(bytes), texto);
}

// ---------------------------------------------------------------------------
// kl_read_file

struct LerArquivo : chamador::ComRaiz {};

TEST_F(LerArquivo, PayloadFieldsInOrder) {
  const std::string c = arquivo("notas.md", "abc");
  datar(c, 1700000000, 123456789);
  auto r = ler(c);
  ASSERT_TRUE(r.ok) << r.valor;
  // The path is pasted into the JSON text unescaped, which works as long as the temporary folder's
  // name has no quotes or backslashes.
  const Json esperado =
      Json::parse(R"({"name":"notas.md","path":")" + c + R"(","text":"abc","size":3,)" +
                  R"("modified":1700000000123.0,"encoding":"UTF-8",)" +
                  R"("hash":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",)" +
                  R"("repo_root":null,"bom":false,"eol":"lf","eol_contagem":{"lf":0,"crlf":0,"cr":0},)" +
                  R"("decode_perda":false,"escrita_negada":false,"sensivel":false})");
  EXPECT_EQ(r.valor, esperado);
  EXPECT_EQ(r.valor.dump(), esperado.dump());  // the order of the keys too
  // Comparing JSON values treats an integer and a float of equal value as the same, so the type is
  // checked apart.
  EXPECT_TRUE(r.valor["modified"].is_number_float());
}

// A log read again: the page sends what it holds of the file (its size and
// hash), and only what follows comes back while those bytes are still the
// file's first; the payload describes the whole file all the same.
TEST_F(LerArquivo, AFileThatOnlyGrewSendsWhatFollowsWhatThePageHolds) {
  // Holds 14 bytes but 13 characters, as é takes two bytes, so a mix-up of the two units shows. It
  // ends in a lone CR and the added text starts with LF: the pair split by the cut must count as
  // one crlf in the whole file, not as a cr and an lf.
  const std::string antes = "linha 1\r\n\xC3\xA9 2\r";
  const std::string depois = antes + "\nlinha 3\n";
  struct Caso {
    const char* nome;
    std::string arquivo;
    Json desde;
    bool so_o_resto;
  };
  // The short reply needs a matching size and hash, and a file that is still plain UTF-8 without a
  // mark. A file with a mark is sent whole even though its first bytes match. A malformed `desde`
  // also leads to a whole read instead of an error.
  const Caso casos[] = {
      {"grew", depois, Json{{"tamanho", antes.size()}, {"hash", sha256(antes)}}, true},
      {"unchanged", antes, Json{{"tamanho", antes.size()}, {"hash", sha256(antes)}}, true},
      {"rewritten", "outra " + depois, Json{{"tamanho", antes.size()}, {"hash", sha256(antes)}}, false},
      {"shorter than what the page holds", "linha", Json{{"tamanho", antes.size()}, {"hash", sha256(antes)}}, false},
      {"not UTF-8 any more", depois + "\xFF", Json{{"tamanho", antes.size()}, {"hash", sha256(antes)}}, false},
      {"a byte-order mark", "\xEF\xBB\xBF" + depois,
       Json{{"tamanho", antes.size() + 3}, {"hash", sha256("\xEF\xBB\xBF" + antes)}}, false},
      {"no count", depois, Json{{"hash", sha256(antes)}}, false},
      {"not an object", depois, Json("x"), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string caminho = arquivo("servico.log", c.arquivo);
    auto inteiro = ler(caminho);
    auto r = chamar("kl_read_file", Json{{"path", caminho}, {"desde", c.desde}});
    ASSERT_TRUE(r.ok && inteiro.ok) << r.valor;
    // The fallback has to be identical to an ordinary read, which also means that it carries no
    // `desde` field.
    if (!c.so_o_resto) {
      EXPECT_EQ(r.valor, inteiro.valor);
      continue;
    }
    // The offset counts bytes. For the unchanged file the remaining text is empty, but the field
    // is still there.
    EXPECT_EQ(r.valor["desde"], antes.size());
    EXPECT_EQ(r.valor["text"], c.arquivo.substr(antes.size()));
    // Everything else is the whole file's, as a whole read tells it.
    r.valor.erase("desde");
    // With the text swapped in and `desde` removed, the two dumps must match byte for byte, which
    // covers the hash, the line-ending counts and the order of the keys.
    r.valor["text"] = inteiro.valor["text"];
    EXPECT_EQ(r.valor.dump(), inteiro.valor.dump());
  }
}

TEST_F(LerArquivo, ContentsDecideEncodingMarkEndingsAndLoss) {
  struct Caso {
    const char* nome;
    std::string bytes;
    std::string texto;
    const char* codificacao;
    bool bom;
    const char* eol;
    ContagemDeFins contagem;
    bool perda;
  };
  // The strings with NUL bytes need an explicit length, or they would end at the first NUL. The 14
  // bytes of utf16.txt are a two-byte mark and six units of two bytes. In impar.txt the fifth byte
  // has no partner, so it turns into U+FFFD and sets the loss flag. After a UTF-8 mark, a bad byte
  // also counts as loss and does not switch to another encoding.
  const Caso casos[] = {
      {"vazio.txt", "", "", "UTF-8", false, "lf", {0, 0, 0}, false},
      {"crlf.txt", "um\r\ndois\r\n", "um\r\ndois\r\n", "UTF-8", false, "crlf", {0, 2, 0}, false},
      {"misto.txt", "um\ndois\r\n", "um\ndois\r\n", "UTF-8", false, "misto", {1, 1, 0}, false},
      {"cr.txt", "um\rdois", "um\rdois", "UTF-8", false, "cr", {0, 0, 1}, false},
      {"bom8.txt", "\xEF\xBB\xBFol\xC3\xA1\n", "ol\xC3\xA1\n", "UTF-8", true, "lf", {1, 0, 0}, false},
      {"bom8ruim.txt", "\xEF\xBB\xBF\xFF", "\xEF\xBF\xBD", "UTF-8", true, "lf", {0, 0, 0}, true},
      {"utf16.txt",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0\r\0\n\0",
                   14),
       "a\r\nb\r\n",
       "UTF-16LE",
       true,
       "crlf",
       {0, 2, 0},
       false},
      {"impar.txt",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "a\xEF\xBF\xBD",
       "UTF-16LE",
       true,
       "lf",
       {0, 0, 0},
       true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = ler(arquivo(c.nome, c.bytes));
    ASSERT_TRUE(r.ok) << r.valor;
    EXPECT_EQ(r.valor["text"], c.texto);
    // The size is that of the file on disk, so it includes the mark that is left out of the text.
    EXPECT_EQ(r.valor["size"], c.bytes.size());
    EXPECT_EQ(r.valor["encoding"], c.codificacao);
    EXPECT_EQ(r.valor["bom"], c.bom);
    EXPECT_EQ(r.valor["eol"], c.eol);
    EXPECT_EQ(r.valor["eol_contagem"], (Json{{"lf", c.contagem.lf}, {"crlf", c.contagem.crlf}, {"cr", c.contagem.cr}}));
    EXPECT_EQ(r.valor["decode_perda"], c.perda);
    // The bytes as read, the mark included.
    EXPECT_EQ(r.valor["hash"], sha256(c.bytes));
  }
  // Ties the helper to a fixed digest; without this, a mistake in it could go unnoticed where host
  // and helper agree.
  EXPECT_EQ(sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The bytes are not valid UTF-8, so the reader has to settle on the legacy encoding. One literal
// in the filler text is split after \xFA because a hex escape swallows every hex digit that
// follows, and the "ca" of the next word would be read as part of it.
TEST_F(LerArquivo, LegacyEncodingOfALargeFile) {
  // Large enough to hash beside the decoding.
  std::string bytes;
  while (bytes.size() < (3u << 20)) bytes += "Ol\xE1, cora\xE7\xE3o! A\xE7\xFA" "car e caf\xE9.\r\n";
  auto r = ler(arquivo("grande.txt", bytes));
  // Prints just the message on failure, since the value of a successful read holds megabytes of
  // text.
  ASSERT_TRUE(r.ok) << r.valor["mensagem"];
  EXPECT_EQ(r.valor["encoding"], "windows-1252");
  EXPECT_EQ(r.valor["hash"], sha256(bytes));
  EXPECT_EQ(r.valor["eol"], "crlf");
  // Eight bytes, not eight characters: the á was one byte in the file and takes two in the decoded
  // text.
  EXPECT_EQ(r.valor["text"].get<std::string>().substr(0, 8), "Ol\xC3\xA1, co");
}

// The limit is 25 times 1,048,576, or 26,214,400 bytes. A file of exactly that size is read, and
// one byte more is refused.
TEST_F(LerArquivo, CeilingAtExactlyTwentyFiveMebibytes) {
  const std::string no_teto = raiz + "/no-teto.txt", acima = raiz + "/acima.txt";
  temporario::escrever(no_teto, "");
  temporario::escrever(acima, "");
  fs::resize_file(no_teto, 26214400);  // sparse: reads as NUL bytes
  fs::resize_file(acima, 26214401);
  auto r = ler(no_teto);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["size"], 26214400);
  // `get_ref` looks at the string in place, where `get` would copy 25 MiB.
  EXPECT_EQ(r.valor["text"].get_ref<const std::string&>().size(), 26214400u);
  EXPECT_EQ(ler(acima).valor, erro_leitura("io", "Arquivo grande demais (25.0 MB). Limite: 25 MB."));
}

TEST_F(LerArquivo, RefusalsWithTheirTexts) {
  fs::create_directories(raiz + "/docs");
  const std::string apagado = arquivo("apagado.md", "x");
  fs::remove(apagado);
  const std::string fifo = raiz + "/fila";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The link points to itself, so resolving it can never end at a file.
  const std::string laco = raiz + "/laco";
  fs::create_symlink("laco", laco);
  const std::string fora = pasta / "fora.txt";
  temporario::escrever(fora, "segredo");

  // The last path begins with the allowed root as text but steps out of it through "..", so a
  // plain comparison of prefixes would let it pass. A missing file inside the root gets the "not
  // there" text instead of the fence's.
  const std::pair<std::string, Json> casos[] = {
      {raiz + "/docs", erro_leitura("io", "docs virou uma pasta — não há arquivo para mostrar.")},
      {apagado, erro_leitura("io", "apagado.md não está mais lá: foi movido, renomeado ou apagado.")},
      {raiz + "/nada/x.md", erro_leitura("io", "x.md não está mais lá: foi movido, renomeado ou apagado.")},
      // Refused at once: a reader of a FIFO would wait for a writer forever.
      {fifo, erro_leitura("io", "O caminho não aponta para um arquivo.")},
      {laco, erro_leitura("io", "O caminho não aponta para um arquivo.")},
      {fora, erro_leitura("cerca", FORA)},
      {raiz + "/../fora.txt", erro_leitura("cerca", FORA)},
  };
  for (const auto& [caminho, erro] : casos) {
    SCOPED_TRACE(caminho);
    auto r = ler(caminho);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, erro);
  }
}

TEST_F(LerArquivo, FilesTheKernelMakesUpAreRefused) {
  const std::string processo = "/proc/" + std::to_string(::getpid());
  // Opens the fence for these places, so that the refusal tested comes from the kind of file and
  // not from its location. Entries under /proc look like regular files to `stat`, so checking the
  // file type alone would not stop them.
  permitir({processo, "/dev"});
  for (const std::string& caminho : {processo + "/status", std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(caminho);
    EXPECT_EQ(ler(caminho).valor, erro_leitura("io", "O caminho não aponta para um arquivo."));
  }
}

// Name and path are those of the link as sent, while size and date come from the target: 7 bytes
// and the time set on alvo.txt.
TEST_F(LerArquivo, ALinkIsReadThroughAndNamedAsSent) {
  const std::string alvo = arquivo("alvo.txt", "dentro\n");
  datar(alvo, 1600000000, 0);
  const std::string link = raiz + "/atalho.md";
  fs::create_symlink("alvo.txt", link);
  // Dates the link itself, differently from its target, so the reply shows which of the two was
  // asked.
  datar(link, 1500000000, 0, false);
  auto r = ler(link);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["name"], "atalho.md");
  EXPECT_EQ(r.valor["path"], link);
  EXPECT_EQ(r.valor["size"], 7);
  EXPECT_EQ(r.valor["modified"], 1600000000000.0);

  // A link inside an allowed folder that leads out of it is not followed.
  const std::string fora = pasta / "fora.txt";
  temporario::escrever(fora, "segredo");
  fs::create_symlink(fora, raiz + "/saida.txt");
  // The place where the link ends is judged, not the place where it lies, and the refusal does not
  // reveal the target.
  EXPECT_EQ(ler(raiz + "/saida.txt").valor, erro_leitura("cerca", FORA));
}

// One day before 1970 gives 0 in both commands, so a page comparing the two dates sees no change.
TEST_F(LerArquivo, BeforeNineteenSeventyIsZero) {
  const std::string c = arquivo("velho.txt", "x");
  datar(c, -86400, 5);
  EXPECT_EQ(ler(c).valor["modified"], 0.0);
  EXPECT_EQ(chamar("kl_stat", Json{{"path", c}}).valor["modified"], 0.0);
}

// The path goes back exactly as sent, "via/./" included, while the repository is looked for from
// the resolved location and found at "proj". A file outside a repository gets null.
TEST_F(LerArquivo, PathAsSentRepositoryFromTheRealPlace) {
  arquivo("proj/.git/HEAD", "ref");
  arquivo("proj/src/a.rs", "fn main() {}");
  fs::create_directory_symlink("proj", raiz + "/via");
  const std::string enviado = raiz + "/via/./src/a.rs";
  auto r = ler(enviado);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["path"], enviado);
  EXPECT_EQ(r.valor["name"], "a.rs");
  EXPECT_EQ(r.valor["repo_root"], raiz + "/proj");
  EXPECT_EQ(ler(arquivo("solto.txt", "x")).valor["repo_root"], nullptr);
}

// The two flags are independent. A link with a harmless name is still sensitive because its target
// is id_rsa, and .git/config may be read but is marked as denied for writing.
TEST_F(LerArquivo, SensitiveAndWriteDeniedFlags) {
  arquivo("id_rsa", "chave");
  fs::create_symlink("id_rsa", raiz + "/inofensivo.txt");
  struct Caso {
    std::string caminho;
    bool sensivel, negada;
  };
  const Caso casos[] = {
      {arquivo(".env.local", "A=1"), true, false},
      {raiz + "/inofensivo.txt", true, false},
      {arquivo("proj/.git/config", "[core]"), false, true},
      {arquivo("leia.md", "x"), false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    auto r = ler(c.caminho);
    ASSERT_TRUE(r.ok) << r.valor;
    EXPECT_EQ(r.valor["sensivel"], c.sensivel);
    EXPECT_EQ(r.valor["escrita_negada"], c.negada);
  }
}

// ---------------------------------------------------------------------------
// kl_stat and kl_are_dirs

TEST_F(LerArquivo, StatAgreesWithTheRead) {
  const std::string c = arquivo("a.txt", "conteúdo\n");
  datar(c, 1712345678, 987654321);
  auto lido = ler(c);
  auto estado = chamar("kl_stat", Json{{"path", c}});
  ASSERT_TRUE(estado.ok);
  // Compares the dumps, so the number format and the order of the keys must agree as well as the
  // values.
  EXPECT_EQ(estado.valor.dump(), (Json{{"size", lido.valor["size"]}, {"modified", lido.valor["modified"]}}).dump());

  // A folder answers its own values.
  EXPECT_TRUE(chamar("kl_stat", Json{{"path", raiz}}).ok);
}

// These errors are plain strings, unlike those of `kl_read_file`, which are built by
// `erro_leitura` from a kind and a message. A missing argument is reported by its name.
TEST_F(LerArquivo, StatRefusesWithPlainTexts) {
  const std::string apagado = arquivo("sumiu.txt", "x");
  fs::remove(apagado);
  auto r = chamar("kl_stat", Json{{"path", apagado}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor, "sumiu.txt não está mais lá: foi movido, renomeado ou apagado.");
  r = chamar("kl_stat", Json{{"path", pasta / "outro.txt"}});
  EXPECT_EQ(r.valor, FORA);
  r = chamar("kl_stat", Json::object());
  EXPECT_EQ(r.valor, "invalid args `path` for command `kl_stat`: command kl_stat missing required key path");
}

TEST_F(LerArquivo, AreDirsFoldsEveryFailureIntoFalse) {
  fs::create_directories(raiz + "/sub");
  // This folder really exists, so the false it gets comes from lying outside the allowed root.
  fs::create_directories(pasta / "fora");
  fs::create_directory_symlink("sub", raiz + "/atalho");
  // One answer per path, in the same order: folder, file, missing path, folder outside the root,
  // link to a folder. A bad path becomes false and does not spoil the answers for the others.
  const Json caminhos = {raiz + "/sub", arquivo("f.txt", "x"), raiz + "/nada", pasta / "fora", raiz + "/atalho"};
  auto r = chamar("kl_are_dirs", Json{{"paths", caminhos}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.valor, (Json{true, false, false, false, true}));
  EXPECT_EQ(chamar("kl_are_dirs", Json{{"paths", Json::array()}}).valor, Json::array());
}

}  // namespace
