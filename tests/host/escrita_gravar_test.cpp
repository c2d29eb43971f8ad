// Saving a tab's text into its file, through the dispatcher, on real folders:
// conflicts by content, encodings and line endings, the routes of the safe
// replacement, backups, the rate ceiling, recreating a vanished file, reads
// that hang, and what a crash at any point of a write leaves on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "alcance/leitura.hpp"
#include "chamador.hpp"
#include "codificacao/codificar.hpp"
#include "escrita/chave.hpp"
#include "escrita/gravar.hpp"
#include "escrita/identidade.hpp"
#include "escrita/leitura_com_prazo.hpp"
#include "escrita/permissao.hpp"
#include "escrita/substituicao.hpp"
#include "escrita/trava.hpp"
#include "prefs/prefs.hpp"

namespace {

using framework::Json;
using namespace std::string_literals;
namespace fs = std::filesystem;

std::string bytes_de(const std::string& texto, const char* codificacao, bool bom = false) {
  return std::get<std::string>(codificacao::codificar(texto, std::string_view(codificacao), bom));
}

escrita::Lugar lugar(const std::string& caminho) {
  return escrita::lugar_do_caminho(caminho).valor();
}

Json base_de(const std::string& bytes) {
  return Json{{"modified", 0}, {"size", bytes.size()}, {"hash", alcance::sha256_hex(bytes)}};
}

std::vector<std::string> copias(const std::string& pasta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec)) r.push_back(e.path().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Gives the file an extended attribute; false where its file system or this
// user may not (the case is then skipped).
bool dar_atributo(const std::string& c, const std::string& nome, std::string_view valor) {
  return ::setxattr(c.c_str(), nome.c_str(), valor.data(), valor.size(), 0) == 0;
}

std::optional<std::string> atributo(const std::string& c, const std::string& nome) {
  char v[4096];
  const ssize_t n = ::getxattr(c.c_str(), nome.c_str(), v, sizeof v);
  if (n < 0) return std::nullopt;
  return std::string(v, static_cast<std::size_t>(n));
}

// The kernel's binary form of an access list: version 2, then entries of a
// 16-bit tag, 16-bit permissions and 32-bit id, little-endian.
std::string lista_de_acesso(std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entradas) {
  std::string r;
  auto poe = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) r.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  poe(2, 4);
  for (const auto& [tag, perm, id] : entradas) {
    poe(tag, 2);
    poe(perm, 2);
    poe(id, 4);
  }
  return r;
}

class Gravar : public chamador::Comandos {
 protected:
  void SetUp() override {
    Comandos::SetUp();
    raiz = pasta / "raiz";
    fs::create_directories(raiz);
    permitir({raiz});
    ligar_edicao();
    app.registrar(estado);
    app.abrir("main");
    app.abrir("w2");
    std::lock_guard lk(estado->desbloqueados.trava);
    estado->desbloqueados.dados.insert(raiz);
  }
  void TearDown() override {
    Comandos::TearDown();
  }

  // Writes `bytes` to raiz/nome and answers its path.
  std::string arquivo(const std::string& nome, const std::string& bytes) {
    temporario::escrever(raiz + "/" + nome, bytes);
    return raiz + "/" + nome;
  }

  chamador::Resposta salvar(const std::string& caminho, const std::string& texto, Json base, Json opcoes = Json::object(),
                            const std::string& rotulo = "main") {
    return chamar("kl_write_file", Json{{"path", caminho}, {"texto", texto}, {"base", std::move(base)}, {"opcoes", std::move(opcoes)}},
                  rotulo);
  }
  // A save against what is on disk now.
  chamador::Resposta salvar_sobre(const std::string& caminho, const std::string& texto, Json opcoes = Json::object()) {
    return salvar(caminho, texto, base_de(*temporario::ler(caminho)), std::move(opcoes));
  }
  std::string backups() const { return dados.arquivo("backup"); }

  std::string raiz;
  std::shared_ptr<escrita::EstadoEscrita> estado = std::make_shared<escrita::EstadoEscrita>();
};

Json erro(const char* tipo) { return Json{{"tipo", tipo}}; }

TEST_F(Gravar, SavesByContentRefusesAnUnseenVersionAndKeepsItWhenOverwritten) {
  const std::string c = arquivo("a.txt", "um\n");
  const Json base = base_de("um\n");

  // Touched without a change: the content is what counts.
  ::utime(c.c_str(), nullptr);
  auto r = salvar(c, "dois\n", base);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(*temporario::ler(c), "dois\n");
  EXPECT_EQ(r.valor["size"], 5);
  EXPECT_EQ(r.valor["hash"], alcance::sha256_hex("dois\n"));
  EXPECT_TRUE(r.valor["aviso"].is_null());
  // The answer is the new base: the same text again is nothing to save.
  EXPECT_EQ(salvar(c, "dois\n", r.valor).valor, erro("nada_a_salvar"));

  // Another program changed it: a conflict with the disk's stamp, nothing written.
  temporario::escrever(c, "de fora\n");
  r = salvar(c, "tres\n", base);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor["tipo"], "conflito");
  EXPECT_EQ(r.valor["size"], 8);
  EXPECT_EQ(r.valor["hash"], alcance::sha256_hex("de fora\n"));
  EXPECT_EQ(*temporario::ler(c), "de fora\n");
  // A hash that differs only in case is another hash.
  std::string maiusculo = alcance::sha256_hex("de fora\n");
  for (char& ch : maiusculo) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(salvar(c, "tres\n", Json{{"modified", 0}, {"size", 8}, {"hash", maiusculo}}).valor["tipo"], "conflito");

  // Overwriting keeps the unseen version as a copy and says where.
  r = salvar(c, "tres\n", base, Json{{"sobrescrever", true}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(*temporario::ler(c), "tres\n");
  const auto feitas = copias(backups());
  ASSERT_EQ(feitas.size(), 1u);
  EXPECT_EQ(*temporario::ler(feitas[0]), "de fora\n");
  EXPECT_NE(r.valor["aviso"].get<std::string>().find(feitas[0]), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(backups().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(feitas[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Gravar, SensitiveFileIsOverwrittenWithoutACopyAndSaysSo) {
  const std::string c = arquivo(".env", "A=1\n");
  temporario::escrever(c, "A=2\n");
  auto r = salvar(c, "A=3\n", base_de("A=1\n"), Json{{"sobrescrever", true}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(*temporario::ler(c), "A=3\n");
  EXPECT_TRUE(copias(backups()).empty());
  EXPECT_TRUE(r.valor["aviso"].is_string());
}

TEST_F(Gravar, KeepsEachFilesEncodingMarkAndLineEndings) {
  const std::string japones = "日本語のテキストです。これはシフトJISで保存されたファイルです。漢字とかなを含みます。\r\n";
  struct Caso {
    const char* nome;
    const char* codificacao;
    bool bom;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {"w1252.txt", "windows-1252", false, "café com pão e açúcar\r\nsegunda linha\r\n"},
      {"le.txt", "UTF-16LE", true, "olá\nmundo 😀\n"},
      {"be.txt", "UTF-16BE", true, "olá\rmundo\r"},
      {"sjis.txt", "Shift_JIS", false, japones + japones + japones},
      {"bom8.txt", "UTF-8", true, "marca\n"},
  };
  for (const Caso& k : casos) {
    const std::string antes = bytes_de(k.texto, k.codificacao, k.bom);
    const std::string c = arquivo(k.nome, antes);
    // The editor holds LF breaks; the file's own come back.
    std::string novo = escrita::normalizar_fins_de_linha(k.texto, escrita::FimDeLinha::lf) + "fim\n";
    auto r = salvar_sobre(c, novo);
    ASSERT_TRUE(r.ok) << k.nome << " " << r.valor;
    const std::string breaks = k.texto.find("\r\n") != std::string::npos ? "\r\n" : k.texto.find('\r') != std::string::npos ? "\r" : "\n";
    std::string esperado = k.texto + "fim" + breaks;
    EXPECT_EQ(*temporario::ler(c), bytes_de(esperado, k.codificacao, k.bom)) << k.nome;
  }
}

TEST_F(Gravar, UnmappedCharacterThenUtf8) {
  const std::string c = arquivo("w.txt", bytes_de("Łódź não\n", "UTF-8"));
  // A windows-1252 file: its text has no Ł to give.
  std::string frances;
  for (int i = 0; i < 20; ++i) frances += "Le café au lait et la crème brûlée sont très appréciés à Paris, où l'été est doux.\n";
  temporario::escrever(c, bytes_de(frances, "windows-1252"));
  auto r = salvar_sobre(c, "café e Łódź\n");
  EXPECT_EQ(r.valor, (Json{{"tipo", "caractere_sem_mapa"}, {"caractere", "Ł"}, {"codificacao", "windows-1252"}}));
  r = salvar_sobre(c, "café e Łódź\n", Json{{"salvar_como_utf8", true}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(*temporario::ler(c), "café e Łódź\n");
  EXPECT_NE(r.valor["aviso"].get<std::string>().find("windows-1252"), std::string::npos);

  // A plain-ASCII legacy text that becomes UTF-8 is the same bytes: nothing to save.
  const std::string ascii = arquivo("ascii.txt", "abc\n");
  EXPECT_EQ(salvar_sobre(ascii, "abc\n", Json{{"salvar_como_utf8", true}}).valor, erro("nada_a_salvar"));
}

// The bytes a save writes, made without copying where the text already is
// them, are those of the normalise-then-encode path: whatever the breaks,
// mark, encoding or characters the encoding lacks.
TEST(CodificarParaDisco, TheViewIsTheBytesOfTheCopyingPath) {
  using escrita::FimDeLinha;
  const std::vector<std::string> textos = {
      "",
      "linha\n",
      "a\r\nb\r\nc",
      "a\rb\rc\r",
      "a\nb\r\nc\rd",
      "\r\n",
      "sem quebra",
      "\xEF\xBB\xBF marca no meio\n",
      "\xE2\x82\xAC \xE2\x80\x9Ccurly\xE2\x80\x9D \xC5\x93 \xC2\x81 \xC2\x9D\r\n",  // € “ ” œ and the C1 controls 1252 keeps
      "\xC5\x81\xC3\xB3\x64\xC5\xBA\n",                                          // Łódź: no windows-1252 bytes
      "lone \xED\xA0\x80 surrogate\n",
      "trunc\xE2\x82",
  };
  const std::vector<std::pair<const char*, bool>> formatos = {
      {"UTF-8", false}, {"UTF-8", true}, {"UTF-16LE", true}, {"UTF-16BE", false}, {"windows-1252", false},
      {"Shift_JIS", false}, {"replacement", false},
  };
  for (const std::string& texto : textos) {
    for (const auto& [rotulo, bom] : formatos) {
      for (FimDeLinha fim : {FimDeLinha::lf, FimDeLinha::crlf, FimDeLinha::cr, FimDeLinha::misto}) {
        const std::string onde = std::string(rotulo) + (bom ? "+bom " : " ") + std::string(escrita::nome_do_fim(fim)) +
                                 " on \"" + texto + "\"";
        const escrita::Bytes antes = escrita::codificar_para_disco(texto, rotulo, bom, fim);
        std::string armazenamento;
        const auto agora = escrita::codificar_para_disco(texto, rotulo, bom, fim, armazenamento);
        ASSERT_EQ(antes.index(), agora.index()) << onde;
        if (const auto* e = std::get_if<escrita::ErroEscrita>(&antes)) {
          EXPECT_EQ(escrita::depuracao(*e), escrita::depuracao(std::get<escrita::ErroEscrita>(agora))) << onde;
          continue;
        }
        const std::string_view v = std::get<std::string_view>(agora);
        EXPECT_EQ(v, std::get<std::string>(antes)) << onde;
        // Nothing is copied when the text already is the file's bytes.
        if (std::string_view(rotulo) == "UTF-8" && !bom && v == texto) EXPECT_EQ(v.data(), texto.data()) << onde;
      }
    }
  }
}

// A disk text that would not come back whole is never saved over: bytes
// that do not decode in the file's own encoding are refused, the file
// untouched.
TEST_F(Gravar, ADiskTextThatDoesNotDecodeIsRefusedAndKept) {
  const std::vector<std::pair<const char*, std::string>> casos = {
      {"bom8.txt", "\xEF\xBB\xBFok \xFF ruim\n"},
      {"le.txt", "\xFF\xFE" "a\0\x00\xD8\n\0"s},  // a lone high surrogate
      {"impar.txt", "\xFE\xFF\0a\0"s},             // half a code unit at the end
  };
  for (const auto& [nome, bytes] : casos) {
    const std::string c = arquivo(nome, bytes);
    EXPECT_EQ(salvar_sobre(c, "novo\n").valor, erro("decode_perda")) << nome;
    EXPECT_EQ(*temporario::ler(c), bytes) << nome;
  }
}

TEST_F(Gravar, MixedLineEndingsAreCountedThenWrittenAsLf) {
  const std::string c = arquivo("m.txt", "a\nb\r\nc\nd\r");
  auto r = salvar_sobre(c, "a\nb\nc\nd\nx");
  EXPECT_EQ(r.valor, (Json{{"tipo", "eol_misto"}, {"lf", 2}, {"crlf", 1}, {"cr", 1}, {"mudam", 2}}));
  r = salvar_sobre(c, "a\r\nb\nc\nd\nx", Json{{"aceitar_eol_misto", true}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(*temporario::ler(c), "a\nb\nc\nd\nx");
}

TEST_F(Gravar, ReadOnlyIsRefusedOnlyWhenSomethingWouldBeWritten) {
  const std::string c = arquivo("ro.txt", "fixo\n");
  estado->ganchos.pode_escrever = ([](int, const escrita::Lugar&) { return false; });
  EXPECT_EQ(salvar_sobre(c, "fixo\n").valor, erro("nada_a_salvar"));
  EXPECT_EQ(salvar_sobre(c, "outro\n").valor, erro("somente_leitura"));
  EXPECT_EQ(*temporario::ler(c), "fixo\n");
  estado->ganchos.pode_escrever = escrita::pode_escrever;
  // No write bit at all is read-only for root too.
  ::chmod(c.c_str(), 0444);
  EXPECT_EQ(salvar_sobre(c, "outro\n").valor, erro("somente_leitura"));
}

TEST_F(Gravar, KeepsModeAndOwnerThroughTheSwap) {
  const std::string c = arquivo("modo.txt", "x\n");
  ::chmod(c.c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown(c.c_str(), 4321, 4322), 0);
  struct stat antes {};
  ::stat(c.c_str(), &antes);
  ASSERT_TRUE(salvar_sobre(c, "y\n").ok);
  struct stat depois {};
  ::stat(c.c_str(), &depois);
  EXPECT_NE(antes.st_ino, depois.st_ino) << "swapped in by a rename";
  EXPECT_EQ(depois.st_mode & 07777, 0640u);
  EXPECT_EQ(depois.st_uid, antes.st_uid);
  EXPECT_EQ(depois.st_gid, antes.st_gid);
  EXPECT_TRUE(temporario::temporarios(raiz).empty());
}

TEST_F(Gravar, ExtendedAttributesSurviveTheSwap) {
  const std::string c = arquivo("atributos.txt", "antes\n");
  const std::string nota("um\0dois\xff", 8);
  if (!dar_atributo(c, "user.nota", nota)) GTEST_SKIP() << "no user attributes on this file system";
  constexpr std::uint32_t SEM_ID = 0xffffffff;
  // The others where this file system and user allow them.
  const std::vector<std::pair<std::string, std::string>> outros = {
      {"system.posix_acl_access",
       lista_de_acesso({{0x01, 6, SEM_ID}, {0x02, 4, 65534}, {0x04, 4, SEM_ID}, {0x10, 4, SEM_ID}, {0x20, 0, SEM_ID}})},
      {"trusted.kelvaro", std::string("t\0t", 3)},
      {"user.vazio", ""},
      // Revision 2, CAP_NET_BIND_SERVICE permitted.
      {"security.capability", std::string("\x00\x00\x00\x02\x00\x04\x00\x00", 8) + std::string(12, '\0')},
  };
  std::vector<std::string> nomes = {"user.nota"};
  for (const auto& [nome, valor] : outros)
    if (dar_atributo(c, nome, valor)) nomes.push_back(nome);
  std::map<std::string, std::string> antes;
  for (const auto& nome : nomes) antes[nome] = *atributo(c, nome);
  EXPECT_EQ(antes["user.nota"], nota);
  struct stat st_antes {};
  ::stat(c.c_str(), &st_antes);

  ASSERT_TRUE(salvar_sobre(c, "depois\n").ok);
  struct stat st_depois {};
  ::stat(c.c_str(), &st_depois);
  EXPECT_NE(st_antes.st_ino, st_depois.st_ino) << "swapped in by a rename";
  EXPECT_EQ(st_depois.st_mode, st_antes.st_mode);
  EXPECT_EQ(*temporario::ler(c), "depois\n");
  for (const auto& nome : nomes) EXPECT_EQ(atributo(c, nome), antes[nome]) << nome;
  EXPECT_TRUE(temporario::temporarios(raiz).empty());
}

TEST_F(Gravar, WritesInPlaceBehindACopyWhenARenameWouldNotDo) {
  struct Caso {
    const char* nome;
    std::function<void(const std::string&)> preparar;
    std::string ponto;
    int erro;
    bool sem_pasta;
  };
  const std::string nota("sim\0nao", 7);
  const std::vector<Caso> casos = {
      {"hardlink", [](const std::string& c) { ::link(c.c_str(), (c + ".outro").c_str()); }, "", 0, false},
      {"dono", {}, "mudar_dono", EPERM, false},
      {"pasta sem escrita", {}, "criar_temporario", EACCES, true},
      // An access list or label the user may not set on a new file.
      {"atributo", [&](const std::string& c) { dar_atributo(c, "user.nota", nota); }, "copiar_atributo", EPERM, false},
  };
  int n = 0;
  for (const Caso& k : casos) {
    // Only root can give the file another owner to keep.
    if (k.ponto == "mudar_dono" && ::geteuid() != 0) continue;
    const std::string c = arquivo("lugar" + std::to_string(n++) + ".txt", "antigo e mais longo\n");
    if (k.preparar) k.preparar(c);
    if (k.ponto == "copiar_atributo" && !atributo(c, "user.nota")) continue;
    // Another owner, so the swap would have to change it.
    if (!k.ponto.empty() && k.ponto == "mudar_dono") ::chown(c.c_str(), 4321, 4321);
    struct stat antes {};
    ::stat(c.c_str(), &antes);
    std::vector<std::string> durante;
    estado->ganchos.ponto = ([&](std::string_view p) {
      if (p == "backup_feito") durante = copias(backups());
      return p == k.ponto ? k.erro : 0;
    });
    auto r = salvar_sobre(c, "novo\n");
    estado->ganchos.ponto = nullptr;
    ASSERT_TRUE(r.ok) << k.nome << " " << r.valor;
    struct stat depois {};
    ::stat(c.c_str(), &depois);
    EXPECT_EQ(antes.st_ino, depois.st_ino) << k.nome;
    EXPECT_EQ(*temporario::ler(c), "novo\n") << k.nome;
    if (std::string(k.nome) == "hardlink") EXPECT_EQ(*temporario::ler(c + ".outro"), "novo\n");
    ASSERT_EQ(durante.size(), 1u) << k.nome;
    EXPECT_TRUE(copias(backups()).empty()) << k.nome << ": the copy goes once the write landed";
    EXPECT_EQ(r.valor["aviso"].is_string(), k.sem_pasta) << k.nome;
    if (k.ponto == "copiar_atributo") EXPECT_EQ(atributo(c, "user.nota"), nota);
    EXPECT_TRUE(temporario::temporarios(raiz).empty()) << k.nome;
  }
}

TEST_F(Gravar, NeverWritesInPlaceWithoutACopy) {
  const std::string c = arquivo("id_rsa", "chave\n");
  ::link(c.c_str(), (raiz + "/outro").c_str());
  auto r = salvar_sobre(c, "outra chave\n");
  EXPECT_EQ(r.valor["tipo"], "io");
  EXPECT_NE(r.valor["msg"].get<std::string>().find("nada foi gravado"), std::string::npos);
  EXPECT_EQ(*temporario::ler(c), "chave\n");
}

TEST_F(Gravar, TenWritesInTenSecondsThenWaitFailedWritesDoNotCount) {
  const std::string c = arquivo("teto.txt", "0");
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(salvar_sobre(c, std::to_string(i)).ok) << i;
  {
    // Ten real writes can outlast the window on a loaded machine: they must
    // all have been counted, and are then made recent so the refusal itself
    // is what is checked.
    std::lock_guard lk(estado->teto.trava);
    ASSERT_EQ(estado->teto.dados.size(), 1u);
    auto& vezes = estado->teto.dados.begin()->second;
    ASSERT_EQ(vezes.size(), 10u);
    std::fill(vezes.begin(), vezes.end(), std::chrono::steady_clock::now());
  }
  auto r = salvar_sobre(c, "11");
  ASSERT_EQ(r.valor["tipo"], "limite");
  EXPECT_GE(r.valor["segundos"].get<int>(), 1);
  EXPECT_LE(r.valor["segundos"].get<int>(), 10);
  EXPECT_EQ(*temporario::ler(c), "10");

  const std::string d = arquivo("falha.txt", "0");
  estado->ganchos.ponto = ([](std::string_view p) { return p == "antes_de_renomear" ? EIO : 0; });
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(salvar_sobre(d, std::to_string(i)).valor["tipo"], "io");
  estado->ganchos.ponto = nullptr;
  EXPECT_TRUE(salvar_sobre(d, "ok").ok);
  EXPECT_TRUE(temporario::temporarios(raiz).empty());
}

TEST(Teto, CountsWholeSecondsAndNamesTheWait) {
  escrita::MapaDoTeto teto;
  const escrita::Instante t0{};
  using std::chrono::milliseconds;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(escrita::conferir_teto(teto, "/a/b.txt", t0 + milliseconds(200 * i)));
  EXPECT_EQ(escrita::conferir_teto(teto, "/a//b.txt", t0 + milliseconds(2000)), 8u);
  EXPECT_EQ(escrita::conferir_teto(teto, "/a/b.txt", t0 + milliseconds(9500)), 1u);
  EXPECT_FALSE(escrita::conferir_teto(teto, "/a/B.txt", t0 + milliseconds(9500)));
  EXPECT_FALSE(escrita::conferir_teto(teto, "/a/b.txt", t0 + milliseconds(10000)));
}

TEST(TravaDeGravacao, OneWriteOfAFileAtATime) {
  escrita::EstadoEscrita e;
  auto primeira = escrita::travar_gravacao(e, "/a/b.txt");
  ASSERT_TRUE(std::holds_alternative<escrita::TravaDeGravacao>(primeira));
  // Another spelling of the same path waits, and gives up at its deadline.
  auto r = escrita::travar_gravacao(e, "/a//b.txt/", std::chrono::milliseconds(20));
  EXPECT_EQ(std::get<escrita::Io>(std::get<escrita::ErroEscrita>(r)).msg,
            "a gravação anterior deste arquivo ainda não terminou");
  // Another file does not wait at all.
  EXPECT_TRUE(std::holds_alternative<escrita::TravaDeGravacao>(escrita::travar_gravacao(e, "/a/B.txt")));
  // A waiter goes on once the earlier write ends.
  std::thread fim([&] { primeira = escrita::Io{"solta"}; });
  auto segunda = escrita::travar_gravacao(e, "/a/b.txt", std::chrono::seconds(60));
  fim.join();
  EXPECT_TRUE(std::holds_alternative<escrita::TravaDeGravacao>(segunda));
}

TEST_F(Gravar, RecreatesAVanishedFileOnlyForTheWindowThatEditsIt) {
  const std::string c = arquivo("sumiu.txt", "x\n");
  ASSERT_TRUE(chamar("kl_edit_begin", Json{{"path", c}, {"raiz", nullptr}}).ok);
  fs::remove(c);
  const Json recriar{{"recriar", {{"encoding", "UTF-16LE"}, {"bom", true}, {"eol", "crlf"}}}};
  EXPECT_EQ(salvar(c, "a\nb", base_de("x\n")).valor, erro("arquivo_sumiu"));
  EXPECT_EQ(salvar(c, "a\nb", base_de("x\n"), recriar, "w2").valor, (Json{{"tipo", "ja_em_edicao"}, {"label", "main"}}));
  auto r = salvar(c, "a\nb", base_de("x\n"), recriar);
  ASSERT_TRUE(r.ok) << r.valor;
  const std::string bytes = *temporario::ler(c);
  EXPECT_EQ(bytes, bytes_de("a\r\nb", "UTF-16LE", true));
  EXPECT_EQ(r.valor["hash"], alcance::sha256_hex(bytes));
  // Back already: an ordinary save against the tab's base.
  EXPECT_EQ(salvar(c, "z", base_de("x\n"), recriar).valor["tipo"], "conflito");

  // Nobody edits it: nothing is created.
  const std::string d = raiz + "/ninguem.txt";
  EXPECT_EQ(salvar(d, "a", base_de(""), recriar).valor, erro("arquivo_sumiu"));
  EXPECT_FALSE(fs::exists(d));

  // The kernel's path differs from the page's: a link in the folder's place.
  fs::create_directories(raiz + "/real");
  fs::create_directory_symlink(raiz + "/real", raiz + "/ln");
  const std::string e = arquivo("real/e.txt", "e\n");
  ASSERT_TRUE(chamar("kl_edit_begin", Json{{"path", raiz + "/ln/e.txt"}, {"raiz", nullptr}}).ok);
  fs::remove(e);
  EXPECT_EQ(salvar(raiz + "/ln/e.txt", "a", base_de(""), recriar).valor, erro("fora_da_cerca"));
  EXPECT_FALSE(fs::exists(e));
  // A parent folder gone too: nothing is created, no folder either.
  EXPECT_EQ(salvar(raiz + "/nada/f.txt", "a", base_de(""), recriar).valor, erro("arquivo_sumiu"));
  EXPECT_FALSE(fs::exists(raiz + "/nada"));
}

// A folder standing where the edited file was is not a vanished file: the
// answer offers the text a new place, and nothing is written into it.
TEST_F(Gravar, AFolderAtTheFilesPathIsAnsweredAsMoved) {
  const std::string c = arquivo("virou_pasta.txt", "x\n");
  ASSERT_TRUE(chamar("kl_edit_begin", Json{{"path", c}, {"raiz", nullptr}}).ok);
  fs::remove(c);
  fs::create_directories(c + "/dentro");
  const Json recriar{{"recriar", {{"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}}}};
  EXPECT_EQ(salvar(c, "a", base_de("x\n")).valor, erro("movido"));
  EXPECT_EQ(salvar(c, "a", base_de("x\n"), recriar).valor, erro("movido"));
  EXPECT_EQ(chamar("kl_diff", Json{{"path", c}, {"texto", "a"}}).valor, erro("movido"));
  EXPECT_TRUE(fs::is_directory(c));
  EXPECT_EQ(std::distance(fs::directory_iterator(c), fs::directory_iterator()), 1);
}

TEST_F(Gravar, AHangingReadIsAbandonedAndFourStuckStopNewOnes) {
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  std::atomic<int> iniciadas{0};
  estado->ganchos.prazo = std::chrono::milliseconds(50);
  estado->ganchos.antes_de_ler = ([&](const std::string&) {
    ++iniciadas;
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return soltar; });
  });
  const std::uint64_t antes = escrita::leituras_presas();
  for (int i = 0; i < 4; ++i) {
    const std::string c = arquivo("n" + std::to_string(i), "x");
    EXPECT_EQ(salvar_sobre(c, "y").valor, erro("nuvem"));
  }
  EXPECT_EQ(escrita::leituras_presas(), antes + 4);
  EXPECT_EQ(salvar_sobre(arquivo("n5", "x"), "y").valor, erro("nuvem"));
  EXPECT_EQ(iniciadas.load(), 4) << "no thread starts while 4 are stuck";
  {
    std::lock_guard lk(m);
    soltar = true;
  }
  cv.notify_all();
  // The abandoned reads give their count back when they return.
  for (int i = 0; i < 6000 && escrita::leituras_presas() != antes; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(escrita::leituras_presas(), antes);
  estado->ganchos.antes_de_ler = nullptr;
  estado->ganchos.prazo = escrita::PRAZO_DE_LEITURA;
  EXPECT_TRUE(salvar_sobre(raiz + "/n5", "y").ok);
}

TEST_F(Gravar, ReadsRefuseWhatIsNoLongerARegularFile) {
  const std::string c = arquivo("alvo.txt", "x");
  ::mkfifo((raiz + "/fifo").c_str(), 0600);
  ::symlink(c.c_str(), (raiz + "/link").c_str());
  fs::create_directories(raiz + "/pasta");
  for (const char* nome : {"/fifo", "/link", "/pasta"})
    EXPECT_TRUE(std::holds_alternative<escrita::ErroEscrita>(escrita::ler_agora(lugar(raiz + nome), estado->ganchos))) << nome;
  EXPECT_TRUE(std::holds_alternative<escrita::Movido>(std::get<escrita::ErroEscrita>(escrita::ler_agora(lugar(raiz + "/link"), estado->ganchos))));
  EXPECT_TRUE(std::holds_alternative<escrita::ArquivoSumiu>(std::get<escrita::ErroEscrita>(escrita::ler_agora(lugar(raiz + "/falta"), estado->ganchos))));
  temporario::escrever(raiz + "/grande", std::string(26214401, 'a'));
  EXPECT_TRUE(std::holds_alternative<escrita::MuitoGrande>(std::get<escrita::ErroEscrita>(escrita::ler_agora(lugar(raiz + "/grande"), estado->ganchos))));
  temporario::escrever(raiz + "/grande", std::string(26214400, 'a'));
  EXPECT_TRUE(std::holds_alternative<escrita::ArquivoLido>(escrita::ler_agora(lugar(raiz + "/grande"), estado->ganchos)));
}

TEST_F(Gravar, ChangedBetweenReadAndWriteIsAConflictNeverOverwritten) {
  const std::string c = arquivo("corrida.txt", "base\n");
  // Touched only: read again and saved.
  int toques = 0;
  estado->ganchos.ponto = ([&](std::string_view p) {
    if (p == "temporario_escrito" && toques++ < 1) {
      struct timespec t[2] = {{0, UTIME_OMIT}, {12345, 0}};
      ::utimensat(AT_FDCWD, c.c_str(), t, 0);
    }
    return 0;
  });
  ASSERT_TRUE(salvar_sobre(c, "meu\n").ok);
  EXPECT_EQ(*temporario::ler(c), "meu\n");
  // Rewritten by another program: its content stays.
  estado->ganchos.ponto = ([&](std::string_view p) {
    if (p == "temporario_escrito") temporario::escrever(c, "deles\n");
    return 0;
  });
  auto r = salvar_sobre(c, "meu de novo\n");
  EXPECT_EQ(r.valor["tipo"], "conflito");
  EXPECT_EQ(r.valor["hash"], alcance::sha256_hex("deles\n"));
  EXPECT_EQ(*temporario::ler(c), "deles\n");
  EXPECT_TRUE(temporario::temporarios(raiz).empty());
}

TEST_F(Gravar, SaveAsOverAnExistingFileKeepsTheReplacedVersion) {
  const std::string c = arquivo("destino.txt", "antes\n");
  escrita::ConfigBackup config{backups(), false, true};
  auto r = escrita::gravar_sobre_arquivo(estado->ganchos, config, lugar(c), "depois\n");
  ASSERT_TRUE(std::holds_alternative<escrita::GravadoSobre>(r));
  const auto& g = std::get<escrita::GravadoSobre>(r);
  ASSERT_TRUE(g.copia);
  EXPECT_EQ(*temporario::ler(*g.copia), "antes\n");
  EXPECT_EQ(*temporario::ler(c), "depois\n");
}

TEST_F(Gravar, PrunesToTheNewestThreeButNeverTheCopyJustMade) {
  const std::string pasta = backups();
  fs::create_directories(pasta);
  const std::string k = escrita::chave_do_documento(raiz + "/x.txt");
  // Copies from a clock ahead of this one, and names that are not copies.
  for (const char* s : {"9999999999991", "9999999999992", "9999999999993", "9999999999994"})
    temporario::escrever(pasta + "/" + k + "-" + s + ".bak", "v");
  temporario::escrever(pasta + "/" + k + "-0000000000001.BAK", "v");
  temporario::escrever(pasta + "/ffffffffffffffff-0000000000001.bak", "v");
  escrita::ConfigBackup config{pasta, false, true};
  auto feita = std::get<std::optional<std::string>>(escrita::criar_backup(config, raiz + "/x.txt", "novo"));
  ASSERT_TRUE(feita);
  auto restam = copias(pasta);
  EXPECT_EQ(restam.size(), 6u);
  EXPECT_TRUE(fs::exists(*feita));
  EXPECT_FALSE(fs::exists(pasta + "/" + k + "-9999999999991.bak"));
  EXPECT_TRUE(fs::exists(pasta + "/" + k + "-0000000000001.BAK"));
}

TEST(ChaveDoDocumento, WorkedExamples) {
  EXPECT_EQ(escrita::chave_do_documento("/dados/nota.txt"), "f5beb0681abf9748");
  EXPECT_EQ(escrita::chave_do_documento("/Dados/nota.txt"), "51500c6babc5a61b");
  EXPECT_EQ(escrita::chave_do_documento("/dados//nota.txt"), "3c12f03e4dc6a4d6");
  EXPECT_EQ(escrita::chave_do_documento("/dados/café.txt"), "8d5ca906f9676d7f");
  EXPECT_EQ(escrita::chave_do_documento(""), "e3b0c44298fc1c14");
  // A name that is not UTF-8 is digested as its U+FFFD text.
  EXPECT_EQ(escrita::chave_do_documento("/dados/\xff.txt"), "714d6edc6c8fb456");
  EXPECT_EQ(escrita::arquivo_do_documento("/d/rascunhos", "/dados/nota.txt"), "/d/rascunhos/f5beb0681abf9748.json");
}

TEST_F(Gravar, FileIdTextFollowsTheFileNotItsName) {
  EXPECT_EQ(escrita::texto_do_id(0x1a, 0xff), "vol:000000000000001a/idx:00000000000000ff");
  const std::string c = arquivo("id.txt", "x");
  ::link(c.c_str(), (raiz + "/id2.txt").c_str());
  auto a = escrita::ler_identidade(c), b = escrita::ler_identidade(raiz + "/id2.txt");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->texto, b->texto);
  EXPECT_EQ(a->ligacoes, 2u);
  fs::copy_file(c, raiz + "/copia.txt");
  EXPECT_NE(escrita::ler_identidade(raiz + "/copia.txt")->texto, a->texto);
  EXPECT_FALSE(escrita::ler_identidade(raiz));
  EXPECT_FALSE(escrita::ler_identidade(raiz + "/falta"));
}

TEST_F(Gravar, EditPermissionAsksOnceAndClaimsTheFileForOneWindow) {
  const std::string c = arquivo("p/a.txt", "x");
  {
    std::lock_guard lk(estado->desbloqueados.trava);
    estado->desbloqueados.dados.clear();
  }
  // Off: the save refuses; asking and declining records nothing.
  EXPECT_EQ(salvar_sobre(c, "y").valor, erro("nao_desbloqueado"));
  app.resposta_da_pergunta = false;
  EXPECT_EQ(chamar("kl_edit_begin", Json{{"path", c}, {"raiz", raiz + "/p"}}).valor, erro("nao_desbloqueado"));
  ASSERT_EQ(app.perguntas.size(), 1u);
  app.resposta_da_pergunta = true;
  EXPECT_TRUE(chamar("kl_edit_begin", Json{{"path", c}, {"raiz", nullptr}}).ok);
  // The file alone was unlocked (no allowed folder or repository proposed).
  EXPECT_NE(app.perguntas.back().texto.find(c), std::string::npos);
  EXPECT_TRUE(salvar_sobre(c, "y").ok);
  EXPECT_EQ(chamar("kl_edit_begin", Json{{"path", c}, {"raiz", nullptr}}, "w2").valor,
            (Json{{"tipo", "ja_em_edicao"}, {"label", "main"}}));
  EXPECT_EQ(salvar(c, "z", base_de("y"), Json::object(), "w2").valor, (Json{{"tipo", "ja_em_edicao"}, {"label", "main"}}));
  chamar("kl_edit_end", Json{{"path", c}}, "w2");
  EXPECT_FALSE(salvar(c, "z", base_de("y"), Json::object(), "w2").ok);
  chamar("kl_edit_end", Json{{"path", c}});
  EXPECT_TRUE(salvar(c, "z", base_de("y"), Json::object(), "w2").ok);
  // Write-denied files are never offered.
  fs::create_directories(raiz + "/.git");
  const std::string g = arquivo(".git/config", "x");
  EXPECT_EQ(chamar("kl_edit_begin", Json{{"path", g}, {"raiz", nullptr}}).valor, erro("caminho_negado"));
  EXPECT_EQ(chamar("kl_edit_begin", Json{{"path", pasta / "fora.txt"}, {"raiz", nullptr}}).valor, erro("fora_da_cerca"));
}

TEST(PerguntaDeDesbloqueio, TextsForAFileAndAFolder) {
  auto p = escrita::pergunta_de_desbloqueio(false, {"/p/a.txt", true}, true);
  EXPECT_EQ(p.titulo, "Kelvaro");
  EXPECT_EQ(p.texto, "Permitir editar “a.txt” até fechar o Kelvaro?\n\nArquivo: /p/a.txt");
  EXPECT_EQ(p.confirmar, "Permitir");
  p = escrita::pergunta_de_desbloqueio(false, {"/p", false}, false);
  EXPECT_EQ(p.texto, "Allow editing files in “/p” until Kelvaro closes?");
  p = escrita::pergunta_de_desbloqueio(true, {"/p/a.txt", true}, true);
  EXPECT_EQ(p.titulo, "Permitir editar arquivos neste app?");
  EXPECT_EQ(p.texto, "Você continua podendo abrir no editor externo. Isto libera “/p/a.txt” até fechar o Kelvaro.");
  EXPECT_EQ(p.cancelar, "Agora não");
}

// A child process saves and is killed at one point of the write; whatever
// the point, the file holds the whole old or the whole new text, or a copy
// holds the old.
TEST_F(Gravar, ACrashAtAnyPointLosesNothing) {
  const std::string velho(300000, 'v'), novo(200000, 'n');
  struct Caso {
    const char* ponto;
    bool hardlink;
  };
  const std::vector<Caso> casos = {{"temporario_escrito", false}, {"antes_de_renomear", false},
                                   {"depois_de_renomear", false}, {"backup_feito", true},
                                   {"no_lugar_meio", true},       {"backup_meio", true}};
  for (const Caso& k : casos) {
    const std::string c = arquivo(std::string("queda-") + k.ponto, velho);
    if (k.hardlink) ::link(c.c_str(), (c + ".l").c_str());
    fs::remove_all(backups());
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
      const std::string ponto = k.ponto;
      escrita::EstadoEscrita e;
      e.ganchos.ponto = [ponto](std::string_view p) {
        if (p == ponto) ::kill(::getpid(), SIGKILL);
        return 0;
      };
      escrita::ConfigBackup config{backups(), false, true};
      config.ponto = [ponto](std::string_view p) {
        if (p == ponto) ::kill(::getpid(), SIGKILL);
      };
      escrita::BaseEscrita base{0, velho.size(), alcance::sha256_hex(velho)};
      escrita::gravar_texto(e, config, lugar(c), novo, base, {});
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << k.ponto << " was never reached";
    const std::string agora = *temporario::ler(c);
    bool salvo = agora == velho || agora == novo;
    for (const auto& b : copias(backups())) {
      if (!b.ends_with(".bak")) continue;
      // A copy killed half-way never wears a copy's name.
      EXPECT_TRUE(*temporario::ler(b) == velho) << k.ponto << ": " << b;
      salvo = true;
    }
    EXPECT_TRUE(salvo) << k.ponto;
    // What the killed save left beside the file goes with the next save once
    // it is old enough to be nobody's write in progress.
    for (const auto& t : temporario::temporarios(raiz)) {
      struct timespec velhos[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
      ::utimensat(AT_FDCWD, (raiz + "/" + t).c_str(), velhos, 0);
    }
    if (k.hardlink) ::unlink((c + ".l").c_str());
    EXPECT_TRUE(salvar_sobre(c, "depois\n").ok) << k.ponto;
    EXPECT_TRUE(temporario::temporarios(raiz).empty()) << k.ponto;
  }
}

}  // namespace
