// The updater's pure rules (record, versions, check decisions, signatures,
// leftover names), its check and download steps against a fake world, and
// its HTTPS client's refusals on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "atualizacao/assinatura.hpp"
#include "atualizacao/decisao.hpp"
#include "atualizacao/dependencias.hpp"
#include "atualizacao/estado.hpp"
#include "atualizacao/feed.hpp"
#include "atualizacao/fluxo.hpp"
#include "atualizacao/instalador.hpp"
#include "atualizacao/rede.hpp"
#include "atualizacao/registro.hpp"
#include "atualizacao/sobras.hpp"
#include "atualizacao/textos.hpp"
#include "atualizacao/versao.hpp"
#include "configuracao/configuracao.hpp"
#include "erro_de.hpp"
#include "falsos.hpp"
#include "framework/json.hpp"
#include "idioma_forcado.hpp"
#include "lib/tabela_de_comandos.hpp"
#include "pasta_temporaria.hpp"
#include "platform/processos.hpp"
#include "prefs/prefs.hpp"

namespace {

using namespace atualizacao;
namespace fs = std::filesystem;

// ----- the record ------------------------------------------------------------

TEST(AtualizacaoRegistro, LeituraEstrita) {
  // The largest value a std::uint64_t holds. The rows below take it as it is and refuse
  // 18446744073709551616, one more, so a time that does not fit is neither wrapped nor clamped.
  const std::uint64_t MAXIMO = 18446744073709551615ull;
  struct Caso {
    const char* texto;
    std::optional<Registro> esperado;
  };
  // The order is that of the four keys in the JSON: last check, last announced, installed by the
  // updater, last version run.
  const Registro cheio{5, "1.69.0", "1.68.0", "1.67.0"};
  // A missing key and a null both give an unset field, while "" is a set, empty one. Unknown keys
  // are ignored. Anything else out of place refuses the whole record and not just its field: the
  // row with -5 also has a valid "ultima_anunciada", and still gives nothing. A repeated key,
  // bytes after the object and a byte order mark are refused too.
  const Caso casos[] = {
      {R"({"ultima_verificacao":5,"ultima_anunciada":"1.69.0","instalada_pelo_updater":"1.68.0","ultima_versao_executada":"1.67.0"})",
       cheio},
      {" \t\r\n{\"ultima_anunciada\": \"\"}\n", Registro{std::nullopt, "", std::nullopt, std::nullopt}},
      {R"({"ultima_verificacao":null,"ultima_anunciada":null})", Registro{}},
      {R"({"extra":[1,2],"ultima_verificacao":5,"ultima_anunciada":"1.69.0","instalada_pelo_updater":"1.68.0","ultima_versao_executada":"1.67.0"})",
       cheio},
      {R"({"ultima_verificacao":18446744073709551615})", Registro{MAXIMO, {}, {}, {}}},
      {R"({"ultima_verificacao":18446744073709551616})", std::nullopt},
      {R"({"ultima_verificacao":-5,"ultima_anunciada":"x"})", std::nullopt},
      {R"({"ultima_verificacao":1.5})", std::nullopt},
      {R"({"ultima_verificacao":1e9})", std::nullopt},
      {R"({"ultima_verificacao":"123"})", std::nullopt},
      {R"({"ultima_anunciada":true})", std::nullopt},
      {R"({"ultima_anunciada":"a","ultima_anunciada":"b"})", std::nullopt},
      {R"({"ultima_anunciada":"a"}{})", std::nullopt},
      {R"({"ultima_anunciada":"a"} x)", std::nullopt},
      {"\xEF\xBB\xBF{}", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"null", std::nullopt},
      {"\"texto\"", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_registro(c.texto), c.esperado) << c.texto;
}

// Pins the written form byte by byte: fixed key order, two spaces of indent, null for an unset
// field and no newline at the end. Then the same record goes through a file and back.
TEST(AtualizacaoRegistro, BytesExatosEIdaEVolta) {
  EXPECT_EQ(texto_do_registro(Registro{}),
            "{\n  \"ultima_verificacao\": null,\n  \"ultima_anunciada\": null,\n"
            "  \"instalada_pelo_updater\": null,\n  \"ultima_versao_executada\": null\n}");
  // The third value holds a quote, a backslash and a newline, so the next comparison covers the
  // escaping and ler_registro has to undo it.
  const Registro r{1700000000, "1.69.0", "a\"b\\c\n", "1.68.0"};
  EXPECT_EQ(texto_do_registro(r),
            "{\n  \"ultima_verificacao\": 1700000000,\n  \"ultima_anunciada\": \"1.69.0\",\n"
            "  \"instalada_pelo_updater\": \"a\\\"b\\\\c\\n\",\n  \"ultima_versao_executada\": \"1.68.0\"\n}");
  EXPECT_EQ(ler_registro(texto_do_registro(r)), r);

  temporario::Pasta pasta;
  const std::string caminho = pasta.caminho() + "/atualizacao.json";
  EXPECT_EQ(carregar_registro(caminho), Registro{});  // missing
  gravar_registro(caminho, r);
  EXPECT_EQ(carregar_registro(caminho), r);
  // The stream is a temporary, closed at the end of this statement, so its bytes are on disk
  // before the load below. A negative time is one of the contents ler_registro refuses.
  std::ofstream(caminho) << "{\"ultima_verificacao\": -1}";
  // A refused file loads the same as a missing one. With no last check known, verificacao_devida
  // finds the next scheduled check due.
  EXPECT_EQ(carregar_registro(caminho), Registro{});
  // A refused file stays as it was until the next write replaces it.
  std::ifstream f(caminho);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "{\"ultima_verificacao\": -1}");
}

// A record of gigabytes (a sparse one costs its maker nothing) is none of
// ours: the empty record, without a byte of it read, and the file set aside
// for the next write, as the other data files are.
TEST(AtualizacaoRegistro, ArquivoDeGigabytesNaoELido) {
  temporario::Pasta pasta;
  const std::string caminho = pasta.caminho() + "/atualizacao.json";
  temporario::escrever_esparso(caminho);
  // Taken before the load, so that the subtraction below measures only what the load added.
  // Reading the file into memory would add gigabytes; the bound is 64 MiB (64 << 20 bytes).
  const std::uint64_t antes = temporario::pico_de_memoria();
  {
    temporario::ErroPadrao silencio;
    EXPECT_EQ(carregar_registro(caminho), Registro{});
  }
  EXPECT_LT(temporario::pico_de_memoria() - antes, 64u << 20);
  // The original path must be free and the folder must hold exactly one entry of the full size:
  // the file was moved to another name, not truncated, copied or deleted.
  EXPECT_FALSE(fs::exists(caminho));
  std::vector<fs::path> guardados;
  for (const auto& e : fs::directory_iterator(pasta.caminho())) guardados.push_back(e.path());
  ASSERT_EQ(guardados.size(), 1u);
  EXPECT_EQ(fs::file_size(guardados[0]), temporario::GIGABYTES_ESPARSOS);
}

// ----- versions ----------------------------------------------------------------

TEST(AtualizacaoVersao, PartesDaVersao) {
  using P = std::vector<std::uint64_t>;
  // This reading is lenient and always yields numbers. Leading v's go, the text is cut at '-' or
  // '+', and each part between dots keeps its leading digits: "68rc2" gives 68. A part with no
  // digits, or one too large for 64 bits, counts as 0, so "1..2" is {1, 0, 2} and
  // "99999999999999999999.1" is {0, 1}.
  const std::pair<const char*, P> casos[] = {
      {"v1.69.0-beta", {1, 69, 0}}, {"vV1.2", {1, 2}},   {"1.68.0+build.5", {1, 68, 0}}, {"1..2", {1, 0, 2}},
      {"1.x.3", {1, 0, 3}},         {"68rc2", {68}},     {"", {0}},                      {" 1.2 ", {1, 2}},
      {"1.", {1, 0}},               {"99999999999999999999.1", {0, 1}},
  };
  for (const auto& [t, p] : casos) EXPECT_EQ(partes_da_versao(t), p) << t;
  // Missing parts count as zero: {1, 68, 0} is not later than {1, 68}. A plain lexicographic
  // comparison of the vectors would call the longer one later.
  EXPECT_FALSE(partes_posteriores(partes_da_versao("1.68.0"), partes_da_versao("1.68")));
  EXPECT_TRUE(partes_posteriores(partes_da_versao("1.68.0"), partes_da_versao("1.67.9")));
  EXPECT_FALSE(partes_posteriores(partes_da_versao("1.68.0"), partes_da_versao("1.69")));
}

// The strict counterpart of partes_da_versao: ler_semantica refuses what it cannot read in full,
// and comparar ranks pre-releases, which the lenient reading drops.
TEST(AtualizacaoVersao, OrdemSemantica) {
  // Each entry must be below the next. Some neighbours tell a wrong comparison apart: "beta.2"
  // before "beta.11" fails if numbers are compared as text, "alpha.1" before "alpha.beta" needs
  // numeric identifiers to rank below words, and "rc.1" before "1.0.0" needs a pre-release to rank
  // below its release.
  const char* em_ordem[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                            "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",          "1.68.0",    "1.69.0"};
  for (std::size_t i = 0; i + 1 < std::size(em_ordem); ++i) {
    auto a = ler_semantica(em_ordem[i]), b = ler_semantica(em_ordem[i + 1]);
    // Both must have been read before the lines below dereference them; an EXPECT here would go on
    // with an empty optional.
    ASSERT_TRUE(a && b) << em_ordem[i];
    EXPECT_LT(comparar(*a, *b), 0) << em_ordem[i] << " < " << em_ordem[i + 1];
    EXPECT_GT(comparar(*b, *a), 0);
  }
  // Build metadata takes no part in the order, so these two are equal. The text form still keeps
  // it, as the next line shows, and drops the leading v.
  EXPECT_EQ(comparar(*ler_semantica("1.2.3+a"), *ler_semantica("1.2.3+b")), 0);
  EXPECT_EQ(texto_semantico(*ler_semantica("v1.69.0-beta.2+7")), "1.69.0-beta.2+7");
  // Two or four parts, a leading zero, an empty pre-release or build and a leading space are all
  // refused. partes_da_versao takes "1.69" and " 1.2 " without complaint, so the two readers are
  // not interchangeable.
  for (const char* ruim : {"1.69", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "a.b.c", "1.2.3.4", " 1.2.3"})
    EXPECT_FALSE(ler_semantica(ruim)) << ruim;
}

// ----- the check's decisions ---------------------------------------------------

TEST(AtualizacaoDecisao, QuandoAVerificacaoCorre) {
  // The time is an argument of verificacao_devida and not read from a clock, so the rows can stand
  // on both sides of the limit: 86'399 seconds after the last check is too early, 86'400 is due.
  const std::uint64_t T = 1'700'000'000;
  struct Caso {
    bool manual, verificar;
    std::optional<std::uint64_t> ultima;
    std::uint64_t agora;
    bool devida;
  };
  const Caso casos[] = {
      {false, true, std::nullopt, T, true},       // never checked
      {false, true, T, T + 86'399, false},        // not yet a day
      {false, true, T, T + 86'400, true},         // a day
      {false, true, T, T + 10, false},
      {false, true, T + 5, T, true},              // the clock went back
      {false, false, std::nullopt, T, false},     // checking off
      {true, false, T, T, true},                  // manual: always
      {true, true, T, T + 1, true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(verificacao_devida(c.manual, c.verificar, c.ultima, c.agora), c.devida)
        << c.manual << c.verificar << " " << (c.ultima ? *c.ultima : 0) << " " << c.agora;
}

// Covers decidir_novidade alone; the flow tests further down run the same choices through
// verificar.
TEST(AtualizacaoDecisao, OQueUmaVersaoNovaFaz) {
  struct Caso {
    bool manual, verificar, instalar, avisar, pode;
    std::optional<std::string> anunciada;
    bool baixar, anunciar;
  };
  // The gates show in the rows. With checking off neither result is set. Otherwise a version is
  // downloaded when installing is both wanted and possible, by hand or not. Failing that, it is
  // announced only if notices are on, the check is not manual and the version is not the one
  // already announced. No row sets both results.
  const Caso casos[] = {
      {false, true, true, true, true, std::nullopt, true, false},     // automatic download
      {true, true, true, true, true, std::nullopt, true, false},      // a manual check downloads too
      {false, true, false, true, true, std::nullopt, false, true},    // announced once…
      {false, true, false, true, true, "1.69.0", false, false},       // …and not again
      {false, true, false, true, true, "1.68.5", false, true},
      {true, true, false, true, true, std::nullopt, false, false},    // manual never announces
      {false, true, true, true, false, std::nullopt, false, true},    // cannot install: announce
      {false, true, true, false, false, std::nullopt, false, false},  // notices off
      {true, false, true, true, true, std::nullopt, false, false},    // checking off: report only
  };
  for (const auto& c : casos) {
    const Novidade n = decidir_novidade(c.manual, c.verificar, c.instalar, c.avisar, c.pode, c.anunciada, "1.69.0");
    // c refers to an element of casos, so the pointer difference is the row's index, which is what
    // a failure prints.
    EXPECT_EQ(n.baixar, c.baixar) << &c - casos;
    EXPECT_EQ(n.anunciar, c.anunciar) << &c - casos;
  }
}

TEST(AtualizacaoDecisao, SoUmaVersaoPosteriorSubstituiAGuardada) {
  struct Caso {
    std::optional<std::string> guardada;
    const char* encontrada;
    bool substitui;
  };
  // The comparison is the semantic one and strict: an equal version does not replace the one held,
  // and neither does a text that is no version. AGuardadaSoCedeAUmaPosterior follows the same rule
  // through whole checks.
  const Caso casos[] = {
      {std::nullopt, "1.69.0", true},      // nothing held
      {"1.70.0", "1.69.0", false},         // an older feed replayed
      {"1.70.0", "1.70.0", false},         // the same one again
      {"1.70.0", "1.70.1", true},
      {"1.70.0", "1.70.0-rc.1", false},    // a pre-release comes before its release
      {"1.70.0-rc.1", "1.70.0", true},
      {"1.70.0", "1.100.0", true},         // numbers, not text
      {"1.70.0", "lixo", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(substitui_a_guardada(c.guardada, c.encontrada), c.substitui)
        << c.guardada.value_or("-") << " " << c.encontrada;
}

// ----- signatures --------------------------------------------------------------

std::string b64(const std::string& bytes) {
  // The macro's length includes the terminating NUL that sodium_bin2base64 writes: for 3 bytes it
  // is 5, four characters and the NUL.
  std::string s(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(s.data(), s.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Drops that NUL. Left in, it would end up inside the key and signature files that Chave builds
  // by joining these strings.
  s.resize(s.size() - 1);
  return s;
}

// A signing key made for the test, and .minisig files made with it.
struct Chave {
  // A new pair for each object, while the id below is the same in all of them. Two Chave objects
  // therefore differ only in their keys, which the row "outra chave, mesmo id" depends on.
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  // The explicit length keeps exactly eight bytes. They are stored lowest first, so the comment
  // line in publica() shows them reversed, as 0807060504030201.
  std::string id = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

  Chave() {
    // sodium_init returns 0 the first time, 1 when it was already done and a negative number on
    // failure. Several keys are made in one process, so 1 has to pass as well.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }
  // The key in the form the settings carry it: a two-line minisign file, encoded in base64 once
  // more as a whole. The inner line is "Ed", the id and the 32 key bytes, 42 bytes or 56
  // characters.
  std::string publica() const {
    const std::string linha = b64("Ed" + id + std::string(reinterpret_cast<const char*>(pk), sizeof pk));
    return b64("untrusted comment: minisign public key 0807060504030201\n" + linha + "\n");
  }
  // Builds a .minisig with two signatures, one over the package and one over that signature plus
  // the trusted comment. The last arguments each spoil one thing: outro_id changes the id that is
  // written but not the key that signs, and estragar_global breaks only the second signature.
  std::string assinar(const std::string& bytes, const std::string& comentario, bool pre_hash = true,
                      std::optional<std::string> outro_id = std::nullopt, bool estragar_global = false) const {
    std::string mensagem = bytes;
    // In the "ED" form the signature covers the 64-byte BLAKE2b hash of the package, in the "Ed"
    // form the package itself. The tag written into the file below must agree with the branch
    // taken here, or a correct signature would not verify.
    if (pre_hash) {
      unsigned char h[64];
      crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
      mensagem.assign(reinterpret_cast<const char*>(h), sizeof h);
    }
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(), sk);
    const std::string s(reinterpret_cast<const char*>(sig), sizeof sig);
    // The global signature covers the 64 raw signature bytes followed by the comment's text,
    // without the "trusted comment: " prefix or the newline. This is what ties the version named
    // in the comment to this package.
    std::string coberto = s + comentario;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(coberto.data()), coberto.size(), sk);
    // One bit is flipped after signing, so lengths and layout stay valid and only the check of the
    // global signature can fail.
    if (estragar_global) global[0] ^= 1;
    const std::string arquivo = "untrusted comment: signature from minisign secret key\n" +
                                b64(std::string(pre_hash ? "ED" : "Ed") + outro_id.value_or(id) + s) +
                                "\ntrusted comment: " + comentario + "\n" +
                                b64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
    // The feed carries the signature file as one base64 text, so the finished file is encoded
    // again, as publica() does with the key.
    return b64(arquivo);
  }
};

TEST(AtualizacaoAssinatura, CasosDeMinisign) {
  IdiomaForcado en(false);
  const Chave chave, outra;
  const std::string pacote = "pacote .deb de teste\x00\xff" + std::string(3000, 'x');
  const std::string comentario = "timestamp:1700000000\tfile:kelvaro.deb version:1.69.0";
  struct Caso {
    const char* nome;
    std::string chave, assinatura, bytes, versao;
    std::optional<std::string> erro;
  };
  const std::string bom = chave.assinar(pacote, comentario);
  std::string adulterado = pacote;
  // Only one bit changes and the length stays the same, so the signature itself has to catch it.
  adulterado[5] ^= 1;
  // The rows pin which refusal is given as well as the refusal. A foreign id is reported as
  // another key although the signing key is the right one; another key under the same id gets past
  // that comparison and fails on the signature. A good signature whose comment names another
  // version is still refused.
  const Caso casos[] = {
      {"ED", chave.publica(), bom, pacote, "1.69.0", std::nullopt},
      {"Ed", chave.publica(), chave.assinar(pacote, comentario, false), pacote, "1.69.0", std::nullopt},
      {"bytes alterados", chave.publica(), bom, adulterado, "1.69.0", std::string(ASSINATURA_NAO_CONFERE)},
      {"outro id", chave.publica(), chave.assinar(pacote, comentario, true, std::string(8, 'z')), pacote, "1.69.0",
       std::string(OUTRA_CHAVE)},
      {"outra chave, mesmo id", outra.publica(), bom, pacote, "1.69.0", std::string(ASSINATURA_NAO_CONFERE)},
      {"assinatura global ruim", chave.publica(), chave.assinar(pacote, comentario, true, std::nullopt, true), pacote,
       "1.69.0", std::string(COMENTARIO_NAO_CONFERE)},
      {"outra versão no comentário", chave.publica(), chave.assinar(pacote, "version:1.67.0"), pacote, "1.69.0",
       OUTRA_VERSAO.com({"1.69.0"})},
      {"versão só como prefixo", chave.publica(), chave.assinar(pacote, "version:1.69.0.1"), pacote, "1.69.0",
       OUTRA_VERSAO.com({"1.69.0"})},
      {"assinatura ilegível", chave.publica(), "!!!", pacote, "1.69.0", std::string(ASSINATURA_MALFORMADA)},
      {"chave ilegível", "abc", bom, pacote, "1.69.0", std::string(CHAVE_MALFORMADA)},
  };
  for (const auto& c : casos)
    EXPECT_EQ(erro_de(verificar_pacote(c.chave, c.assinatura, c.bytes, c.versao)), c.erro) << c.nome;

  // The comment edited after signing: the global signature no longer covers it.
  auto decodificado = [](const std::string& t) {
    // Decoded bytes are fewer than their base64 characters, so a buffer of the text's length is
    // enough. n receives the real count, and the resize below cuts off the rest.
    std::string s(t.size(), '\0');
    std::size_t n = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(s.data()), s.size(), t.data(), t.size(), nullptr, &n, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    s.resize(n);
    return s;
  };
  // Signed for 1.67.0, then rewritten to 1.69.0 with a text of the same 14 characters. The package
  // signature still verifies and the version now matches the one asked for, which leaves the
  // global signature as the only thing that can refuse it.
  std::string arquivo = decodificado(chave.assinar(pacote, "version:1.67.0"));
  arquivo.replace(arquivo.find("version:1.67.0"), 14, "version:1.69.0");
  EXPECT_EQ(erro_de(verificar_pacote(chave.publica(), b64(arquivo), pacote, "1.69.0")),
            std::string(COMENTARIO_NAO_CONFERE));
}

TEST(AtualizacaoAssinatura, ChaveDaConfiguracao) {
  // The compiled key is readable, and the document carries the same settings.
  const auto c = ler_chave_publica(configuracao::CHAVE_DE_ATUALIZACAO);
  // c is dereferenced next, so an unreadable key has to end the test here.
  ASSERT_TRUE(c);
  EXPECT_EQ(c->id[0], 0x93);  // the id's bytes are stored little-endian: ...AB93
  const auto doc = framework::Json::parse(configuracao::DOCUMENTO);
  EXPECT_EQ(doc["plugins"]["updater"]["pubkey"], std::string(configuracao::CHAVE_DE_ATUALIZACAO));
  // Compared as a whole array: the document must list this endpoint and no other.
  EXPECT_EQ(doc["plugins"]["updater"]["endpoints"], framework::Json::array({std::string(configuracao::ENDPOINT_DE_ATUALIZACAO)}));
  // The length of a minisign public key file encoded as a whole. publica() comes to the same: a
  // comment line of 56 bytes with its newline, 56 characters and a newline make 113 bytes, which
  // base64 turns into 38 groups of 4, or 152.
  EXPECT_EQ(configuracao::CHAVE_DE_ATUALIZACAO.size(), 152u);
}

// ----- leftovers ---------------------------------------------------------------

TEST(AtualizacaoSobras, NomesAceitos) {
  // A name is "Kelvaro-", a version, "-updater-" and six ASCII letters or digits, with case
  // respected. The last "-updater-" divides it: in "1.69.0-updater-x-updater-a1B2c3" the version
  // is 1.69.0-updater-x. The name ending in \xC3\xA7 has six bytes after the mark and is refused
  // because two of them are not ASCII.
  const std::pair<const char*, bool> casos[] = {
      {"Kelvaro-1.69.0-updater-a1B2c3", true},  {"Kelvaro-1.69.0-beta+7-updater-Zz9yY8", true},
      {"Kelvaro-1.69.0-updater-a1B2c", false},  {"kelvaro-1.69.0-updater-a1B2c3", false},
      {"Kelvaro-v1.69.0-updater-a1B2c3", false}, {"Kelvaro--updater-a1B2c3", false},
      {"Kelvaro-1.69.0-updater-a1B2c3d", false}, {"Kelvaro-1.69.0-updater-a1B_c3", false},
      {"Kelvaro-1.6/9.0-updater-a1B2c3", false}, {"Kelvaro-1.69.0-updater-x-updater-a1B2c3", true},
      {"Kelvaro-1.69.0", false},                 {"Kelvaro-1.69.0-updater-a1B2\xC3\xA7", false},
  };
  for (const auto& [nome, aceito] : casos) EXPECT_EQ(nome_de_sobra(nome), aceito) << nome;
}

// One folder that must go, among three entries that each miss one condition: a suffix of five
// characters, a plain file with a valid name, and a link to a folder with a valid name. What is
// deleted is decided by kind as well as by name.
TEST(AtualizacaoSobras, LimpezaSoDePastasProprias) {
  temporario::Pasta tmp, fora;
  const fs::path t = tmp.caminho();
  fs::create_directories(t / "Kelvaro-1.69.0-updater-a1B2c3/sub");
  std::ofstream(t / "Kelvaro-1.69.0-updater-a1B2c3/sub/x.deb") << "x";
  // A link inside points outside: removed as a link, its target untouched.
  std::ofstream(fs::path(fora.caminho()) / "alvo") << "fica";
  fs::create_directory_symlink(fora.caminho(), t / "Kelvaro-1.69.0-updater-a1B2c3/sub/link");
  fs::create_directory(t / "Kelvaro-1.69.0-updater-a1B2c");
  std::ofstream(t / "Kelvaro-1.70.0-updater-Zz9yY8") << "arquivo";
  fs::create_directory_symlink(fora.caminho(), t / "Kelvaro-1.71.0-updater-q1w2e3");

  std::vector<std::string> linhas;
  // The callback gets one line for each folder removed. Comparing the whole vector also proves
  // that nothing was reported for the other three entries.
  limpar_sobras(tmp.caminho(), [&](const std::string& l) { linhas.push_back(l); });
  EXPECT_EQ(linhas, std::vector<std::string>{"sobra do updater apagada: " + (t / "Kelvaro-1.69.0-updater-a1B2c3").string()});
  EXPECT_FALSE(fs::exists(t / "Kelvaro-1.69.0-updater-a1B2c3"));
  EXPECT_TRUE(fs::exists(t / "Kelvaro-1.69.0-updater-a1B2c"));
  EXPECT_TRUE(fs::is_regular_file(t / "Kelvaro-1.70.0-updater-Zz9yY8"));
  // is_symlink looks at the link itself. Following it would describe the outside folder, which
  // exists whether or not the link was removed.
  EXPECT_TRUE(fs::is_symlink(t / "Kelvaro-1.71.0-updater-q1w2e3"));
  EXPECT_TRUE(fs::exists(fs::path(fora.caminho()) / "alvo"));

  // A folder that does not exist is not an error: the call returns without throwing and reports
  // nothing.
  linhas.clear();
  limpar_sobras(tmp.caminho() + "/nao-existe", [&](const std::string& l) { linhas.push_back(l); });
  EXPECT_TRUE(linhas.empty());
}

// ----- the feed ----------------------------------------------------------------

TEST(AtualizacaoFeed, LeituraDaDescricao) {
  IdiomaForcado en(false);
  // Both platform keys fit a Debian package on this system, and the more specific one, ending in
  // -deb, wins even though it comes second. The result has its URL and S1, and the version without
  // its v.
  const auto lido = ler_feed(
      R"({"version":"v1.69.0","notes":"n","pub_date":"2026-01-01","platforms":{
           "linux-x86_64":{"url":"https://b/x.deb","signature":"S2"},
           "linux-x86_64-deb":{"url":"https://a/x.deb","signature":"S1"}}})",
      "1.68.0");
  ASSERT_TRUE(std::holds_alternative<Lancamento>(lido));
  EXPECT_EQ(std::get<Lancamento>(lido), (Lancamento{"1.69.0", "n", "2026-01-01", "https://a/x.deb", "S1"}));
  // With no "platforms", the URL and the signature are taken from the top level. A pre-release
  // counts as news when it is later than the running version.
  const auto topo = ler_feed(R"({"version":"1.70.0-rc.1","url":"https://a/y.deb","signature":"S"})", "1.68.0");
  ASSERT_TRUE(std::holds_alternative<Lancamento>(topo));
  EXPECT_EQ(std::get<Lancamento>(topo).versao, "1.70.0-rc.1");

  // This description has no URL at all and is still "nothing new" and not a failure, so the
  // version is compared before a package is looked for.
  EXPECT_TRUE(std::holds_alternative<SemNovidade>(ler_feed(R"({"version":"1.68.0"})", "1.68.0")));
  // 1.68.0-rc.9 comes before 1.68.0, so someone on the release is not offered its own pre-release.
  EXPECT_TRUE(std::holds_alternative<SemNovidade>(ler_feed(R"({"version":"1.68.0-rc.9","url":"https://a","signature":"s"})", "1.68.0")));
  // Each row gets as far as the step that refuses it: a text that is no description or has no
  // version, a version with two parts, no package for this platform, a URL without a signature,
  // and last a complete package whose URL is not HTTPS.
  const std::pair<const char*, std::string> falhas[] = {
      {"", std::string(FEED_ILEGIVEL)},
      {R"({"notes":"x"})", std::string(FEED_ILEGIVEL)},
      {R"({"version":"1.69"})", VERSAO_INVALIDA.com({"1.69"})},
      {R"({"version":"1.69.0","platforms":{"windows-x86_64":{"url":"https://a","signature":"s"}}})", std::string(SEM_PACOTE)},
      {R"({"version":"1.69.0","url":"https://a"})", std::string(SEM_PACOTE)},
      {R"({"version":"1.69.0","url":"http://a/x.deb","signature":"s"})", SO_HTTPS.com({"http://a/x.deb"})},
  };
  for (const auto& [texto, erro] : falhas) {
    const auto r = ler_feed(texto, "1.68.0");
    ASSERT_TRUE(std::holds_alternative<FalhaDoFeed>(r)) << texto;
    EXPECT_EQ(std::get<FalhaDoFeed>(r).erro, erro) << texto;
  }
}

// Every text of the feed is bounded before it is read as a version, kept,
// announced or logged: at its ceiling it passes, one byte more refuses all.
TEST(AtualizacaoFeed, TextosLongosDemaisRecusamADescricao) {
  IdiomaForcado en(false);
  const auto feed = [](const std::string& versao, std::size_t notas, std::size_t data, std::size_t url,
                       std::size_t assinatura) {
    framework::Json j{{"version", versao},
                      {"notes", std::string(notas, 'n')},
                      {"pub_date", std::string(data, '2')},
                      {"url", "https://a/" + std::string(url - 10, 'u')},
                      {"signature", std::string(assinatura, 's')}};
    return ler_feed(j.dump(), "1.68.0");
  };
  // "1.69.0-" has 7 characters, so the whole version is exactly TETO_DA_VERSAO long and still
  // valid syntax.
  const std::string versao = "1.69.0-" + std::string(TETO_DA_VERSAO - 7, 'a');
  // All five texts stand at their ceilings at once, so this also shows that the limits are
  // separate and not a shared total.
  const auto no_teto = feed(versao, TETO_DAS_NOTAS, TETO_DA_DATA, TETO_DA_URL, TETO_DA_ASSINATURA);
  ASSERT_TRUE(std::holds_alternative<Lancamento>(no_teto));
  EXPECT_EQ(std::get<Lancamento>(no_teto).versao, versao);

  struct Caso {
    std::string versao;
    std::size_t notas, data, url, assinatura;
    std::string erro;
  };
  // The refusal names the JSON field and its ceiling, so each row below proves which limit acted
  // and not only that one did.
  const auto longo = [](const char* campo, std::size_t teto) {
    return TEXTO_LONGO_DEMAIS.com({campo, std::to_string(teto)});
  };
  // One text over its limit in each row, the others short. The long versions are valid syntax, so
  // only the length can refuse them.
  const Caso casos[] = {
      {versao + "a", 1, 1, 20, 1, longo("version", TETO_DA_VERSAO)},
      // A megabyte of valid version syntax, the case that held the host.
      {"1.69.0-" + std::string(1 << 20, 'a'), 1, 1, 20, 1, longo("version", TETO_DA_VERSAO)},
      {"1.69.0", TETO_DAS_NOTAS + 1, 1, 20, 1, longo("notes", TETO_DAS_NOTAS)},
      {"1.69.0", 1, TETO_DA_DATA + 1, 20, 1, longo("pub_date", TETO_DA_DATA)},
      {"1.69.0", 1, 1, TETO_DA_URL + 1, 1, longo("url", TETO_DA_URL)},
      {"1.69.0", 1, 1, 20, TETO_DA_ASSINATURA + 1, longo("signature", TETO_DA_ASSINATURA)},
  };
  for (const auto& c : casos) {
    const auto r = feed(c.versao, c.notas, c.data, c.url, c.assinatura);
    ASSERT_TRUE(std::holds_alternative<FalhaDoFeed>(r)) << c.erro;
    EXPECT_EQ(std::get<FalhaDoFeed>(r).erro, c.erro);
  }
}

// ----- the HTTPS client on loopback ------------------------------------------

// The package's deadline grows with its announced size, so a trickle just
// above the speed floor ends in hours, not days.
TEST(AtualizacaoRede, PrazoCresceComOTamanhoAnunciado) {
  using std::chrono::milliseconds;
  // Small numbers in place of the real limits, so the rows can be worked out by hand. The deadline
  // is the fixed part plus the size divided by the rate: 3 bytes at 3 a second are 1000 ms, plus
  // 500 makes 1500. One byte is 333.3 ms, rounded up to 334, so 834. The ceiling of 3000 bytes
  // gives 1'000'000 + 500.
  Limites l = LIMITES_DO_PACOTE;
  l.prazo_fixo = milliseconds(500);
  l.bytes_por_segundo_do_prazo = 3;
  l.teto = 3000;
  struct Caso {
    std::optional<std::uint64_t> anunciado;
    std::optional<milliseconds> prazo;
  };
  const Caso casos[] = {
      {3, milliseconds(1500)},
      {1, milliseconds(834)},              // rounded up
      {0, milliseconds(500)},
      {std::nullopt, milliseconds(1'000'500)},  // not announced: the ceiling's time
      {1u << 30, milliseconds(1'000'500)},      // announced past the ceiling: no more
  };
  for (const auto& c : casos) EXPECT_EQ(prazo_da_transferencia(l, c.anunciado), c.prazo);
  // A rate of zero means no deadline at all and not a division by zero. The feed's limits answer
  // the same way; the request for it is bounded by its total time instead.
  l.bytes_por_segundo_do_prazo = 0;
  EXPECT_EQ(prazo_da_transferencia(l, 3), std::nullopt);
  EXPECT_EQ(prazo_da_transferencia(LIMITES_DO_FEED, 3), std::nullopt);

  // The real limits, with the largest package allowed: even that must have a deadline, and one
  // below five hours.
  const auto pacote_inteiro = prazo_da_transferencia(LIMITES_DO_PACOTE, TETO_DO_PACOTE);
  ASSERT_TRUE(pacote_inteiro);
  EXPECT_LT(*pacote_inteiro, std::chrono::hours(5));
  EXPECT_GE(LIMITES_DO_PACOTE.bytes_por_segundo, 16 * 1024);
}

// Only a test run (automation) may shorten the package's deadline.
TEST(AtualizacaoAjustes, PrazoDoPacoteSoSobAutomacao) {
  temporario::Variavel ms("KELVARO_UPDATE_DEADLINE_MS", "250");
  temporario::Variavel taxa("KELVARO_UPDATE_DEADLINE_RATE", "4096");
  const Ajustes teste = ajustes_do_processo(true);
  EXPECT_EQ(teste.limites_do_pacote.prazo_fixo, std::chrono::milliseconds(250));
  EXPECT_EQ(teste.limites_do_pacote.bytes_por_segundo_do_prazo, 4096);
  // The same two variables are still set here, so what differs is only the argument: outside
  // automation they are not taken into account.
  const Ajustes normal = ajustes_do_processo(false);
  EXPECT_EQ(normal.limites_do_pacote.prazo_fixo, LIMITES_DO_PACOTE.prazo_fixo);
  EXPECT_EQ(normal.limites_do_pacote.bytes_por_segundo_do_prazo, LIMITES_DO_PACOTE.bytes_por_segundo_do_prazo);
  // A zero is not taken from the environment: the rate would then mean "no deadline", as
  // PrazoCresceComOTamanhoAnunciado shows, so the built-in one stays.
  temporario::Variavel zero("KELVARO_UPDATE_DEADLINE_RATE", "0");
  EXPECT_EQ(ajustes_do_processo(true).limites_do_pacote.bytes_por_segundo_do_prazo,
            LIMITES_DO_PACOTE.bytes_por_segundo_do_prazo);
}

TEST(AtualizacaoRede, SoHttpsEServidorParadoEsgotaOTempo) {
  IdiomaForcado en(false);
  // The answer must be the HTTPS refusal with the URL in it. A connection that had been tried and
  // failed would give another text.
  auto r = obter({"http://127.0.0.1:9/x", "application/json", LIMITES_DO_FEED, std::nullopt});
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_EQ(std::get<std::string>(r), SO_HTTPS.com({"http://127.0.0.1:9/x"}));

  // A server that accepts and then says nothing: the bound ends the request.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, which makes bind pick a free one; getsockname reads it back for the URL.
  // A fixed port could be in use on the machine running the test.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Nothing here ever calls accept. The kernel completes the TCP connection for a listening socket
  // by itself, so the client connects and then waits for a TLS answer that does not come.
  ASSERT_EQ(::listen(s, 4), 0);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/latest.json";
  // The feed's limits with both times shortened, so the test takes under a second or so. Either
  // bound ends in the same text, and the test does not tell which one acted.
  Limites curtos = LIMITES_DO_FEED;
  curtos.conectar = std::chrono::milliseconds(500);
  curtos.total = std::chrono::milliseconds(800);
  r = obter({url, "application/json", curtos, std::nullopt});
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_EQ(std::get<std::string>(r), std::string(TEMPO_ESGOTADO));

  // The download's bound is on speed, not on the whole: a silent server
  // is dropped the same way.
  Limites lentos = LIMITES_DO_PACOTE;
  lentos.conectar = std::chrono::milliseconds(500);
  lentos.lento = std::chrono::milliseconds(1000);
  r = obter({url, "application/octet-stream", lentos, std::nullopt});
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_EQ(std::get<std::string>(r), std::string(TEMPO_ESGOTADO));
  ::close(s);
}

// ----- the check and the download against a fake world ---------------------

struct Mundo {
  falsos::AppFalso app;
  temporario::Pasta dados;
  // Members are initialised in the order they are declared, so dados has to stay above this line:
  // its path is the value given to the variable. XDG_DATA_HOME then points into the test's own
  // folder before the constructor's body writes the preferences.
  temporario::Variavel xdg{"XDG_DATA_HOME", dados.caminho()};
  std::shared_ptr<Estado> estado = std::make_shared<Estado>();
  ResultadoDoFeed feed = SemNovidade{};
  std::string pacote;
  bool pode = true;
  std::optional<std::string> dependencia_em_falta;
  std::uint64_t agora = 1'700'000'000;
  std::vector<std::string> linhas;
  std::vector<std::pair<std::string, bool>> instalacoes;
  Chave chave;

  // Replaces the updater's ways out to the world (feed, download, package database, clock,
  // installer, log) with lambdas over this object's fields. Tests change a field between two calls
  // to change what the next one sees. The lambdas hold this, so a Mundo must stay where it was
  // built.
  explicit Mundo(prefs::Prefs p = {}) {
    app.registrar(std::make_shared<prefs::Estado>());
    EXPECT_TRUE(prefs::gravar(app.exigir<prefs::Estado>(), p).ok());
    app.registrar(estado);
    // Signatures are not faked: the updater verifies them with this test key, so packages must be
    // signed through chave, as lancar does.
    estado->ajustes.chave_publica = chave.publica();
    Ambiente& a = estado->ambiente;
    a.consultar = [this](const Ajustes&) { return feed; };
    // The bytes come from pacote whatever release is asked for. Changing pacote after lancar
    // therefore gives a download that no longer matches its signature.
    a.baixar = [this](const Ajustes&, const Lancamento&) {
      return platform::Resultado<std::string, std::string>(pacote);
    };
    a.pode_instalar = [this](const Ajustes&) { return pode; };
    a.conferir_dependencias = [this](const Ajustes&, const PacotePendente&) -> platform::Feito {
      if (dependencia_em_falta) return platform::falha(*dependencia_em_falta);
      return {};
    };
    a.agora = [this] { return agora; };
    // Captured by value below: this local ends with the constructor, while the lambda is called
    // later.
    const std::string caminho = dados.caminho() + "/atualizacao.json";
    a.caminho_do_registro = [caminho]() -> std::optional<std::string> { return caminho; };
    // Nothing is installed: the version and the flag are noted down, and the tests count and
    // compare these entries.
    a.instalar = [this](const Ajustes&, const PacotePendente& p, bool r) {
      instalacoes.emplace_back(p.lancamento.versao, r);
      return platform::Feito{};
    };
    a.log = [this](const std::string& l) { linhas.push_back(l); };
  }
  // Publishes a release and signs its bytes in one step, so the two agree. The comment is passed
  // apart from the version, which lets a test sign 1.69.0 with a comment that names 1.67.0.
  void lancar(const std::string& v, const std::string& comentario) {
    pacote = "deb " + v;
    feed = Lancamento{v, "", "", "https://x/k.deb", chave.assinar(pacote, comentario)};
  }
  // Searches from the end, so it gives the newest snapshot sent to the pages, or a JSON null if
  // there has been none.
  framework::Json ultimo() {
    for (auto it = app.eventos.rbegin(); it != app.eventos.rend(); ++it)
      if (it->nome == "kl://update") return it->payload;
    return nullptr;
  }
  std::vector<std::string> tipos() {
    std::vector<std::string> t;
    for (const auto& e : app.eventos)
      if (e.nome == "kl://update") t.push_back(e.payload["status"]["tipo"]);
    return t;
  }
};

TEST(AtualizacaoFluxo, DownloadAutomaticoEInstalacaoAoSair) {
  Mundo m;
  m.lancar("1.69.0", "version:1.69.0");
  // The whole chain runs inside this call: check, decision, download, verification. All four
  // states can be read from the events as soon as it returns.
  verificar(m.app, false);
  // "instalada" here means downloaded, verified and kept for the exit. Nothing has been handed to
  // the installer yet; that happens in instalar_ao_encerrar further down.
  EXPECT_EQ(m.tipos(), (std::vector<std::string>{"verificando", "disponivel", "baixando", "instalada"}));
  const auto e = m.ultimo();
  EXPECT_EQ(e["aviso"], framework::Json::parse(R"({"tipo":"instalada","versao":"1.69.0"})"));
  // The clock and the record count seconds, the page gets milliseconds: 1'700'000'000 times 1000.
  EXPECT_EQ(e["ultima_verificacao_ms"], 1'700'000'000'000ull);
  EXPECT_EQ(e["pode_instalar"], true);
  // The snapshot's keys, in order.
  std::vector<std::string> chaves;
  for (const auto& [k, v] : e.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"versao_atual", "status", "ultima_verificacao_ms", "verificar",
                                              "automatico", "avisar", "pode_instalar", "instala_ao_encerrar", "aviso",
                                              "site", "seq"}));
  // The version is recorded once the package is kept, before any installer runs. passada_de_inicio
  // compares this field with the running version at the next start.
  EXPECT_EQ(carregar_registro(m.dados.caminho() + "/atualizacao.json").instalada_pelo_updater, "1.69.0");

  // Snapshots are numbered in the order they were taken.
  std::uint64_t antes = 0;
  // Strictly increasing from above zero, so no two snapshots share a number and a page can tell
  // which of two is the later.
  for (const auto& ev : m.app.eventos) {
    EXPECT_GT(ev.payload["seq"].get<std::uint64_t>(), antes);
    antes = ev.payload["seq"];
  }
  // A check that finds the same version again only reports it as waiting.
  verificar(m.app, true);
  EXPECT_EQ(m.ultimo()["status"], framework::Json::parse(R"({"tipo":"instalada","versao":"1.69.0"})"));

  instalar_ao_encerrar(m.app);
  EXPECT_EQ(m.instalacoes, (std::vector<std::pair<std::string, bool>>{{"1.69.0", false}}));
  instalar_ao_encerrar(m.app);  // the package was taken
  EXPECT_EQ(m.instalacoes.size(), 1u);
}

TEST(AtualizacaoFluxo, FalhasTerminamEmFalhouSemNadaGuardado) {
  IdiomaForcado en(false);
  struct Caso {
    const char* nome;
    std::string versao, comentario;
    bool adulterar;
    std::string erro;
  };
  // Does two jobs below: it is the error expected in the last row, and the loop compares against
  // it to know which row needs the fake missing dependency.
  const std::string falta = DEPENDENCIAS_EM_FALTA.com({"1.69.0", "libnova1 (>= 2)"});
  const Caso casos[] = {
      {"bytes alterados", "1.69.0", "version:1.69.0", true, std::string(ASSINATURA_NAO_CONFERE)},
      {"versão antiga no comentário", "1.69.0", "version:1.67.0", false, OUTRA_VERSAO.com({"1.69.0"})},
      {"dependência que o sistema não tem", "1.69.0", "version:1.69.0", false, falta},
  };
  for (const auto& c : casos) {
    Mundo m;
    m.lancar(c.versao, c.comentario);
    // lancar has already signed the original bytes, so this one extra character makes the
    // signature fail.
    if (c.adulterar) m.pacote += "!";
    if (c.erro == falta) m.dependencia_em_falta = falta;
    verificar(m.app, false);
    EXPECT_EQ(m.ultimo()["status"], (framework::Json{{"tipo", "falhou"}, {"detalhe", c.erro}})) << c.nome;
    instalar_ao_encerrar(m.app);
    EXPECT_TRUE(m.instalacoes.empty()) << c.nome;
    // If the flag stayed set after a failure, later checks would return without doing anything, as
    // OcupadoImpedeUmaSegundaVerificacao shows.
    EXPECT_FALSE(m.estado->ocupado) << c.nome;
    EXPECT_TRUE(m.estado->encontrada) << c.nome;  // can be tried again
    EXPECT_FALSE(m.estado->versao_pendente) << c.nome;
    EXPECT_FALSE(carregar_registro(m.dados.caminho() + "/atualizacao.json").instalada_pelo_updater) << c.nome;
  }
  Mundo m;
  m.feed = FalhaDoFeed{"rede caiu"};
  verificar(m.app, false);
  EXPECT_EQ(m.ultimo()["status"], (framework::Json{{"tipo", "falhou"}, {"detalhe", "rede caiu"}}));
  EXPECT_EQ(m.linhas.back(), "verificação falhou: rede caiu");
  // A failed check is the day's check: the next scheduled one waits.
  const auto n = m.app.eventos.size();
  // One second short of a day after the failure. The event count must not move at all: a check
  // that is not due sends no snapshot either.
  m.agora += 86'399;
  verificar(m.app, false);
  EXPECT_EQ(m.app.eventos.size(), n);
}

TEST(AtualizacaoFluxo, AnuncioUmaVezPorVersaoENuncaNoManual) {
  prefs::Prefs p;
  // With installation off, the found release stays at "disponivel" and nothing is downloaded,
  // which leaves the choice between announcing it and only showing it.
  p.instalar_atualizacoes = false;
  Mundo m(p);
  m.lancar("1.69.0", "version:1.69.0");
  verificar(m.app, true);
  EXPECT_EQ(m.ultimo()["status"], framework::Json::parse(R"({"tipo":"disponivel","versao":"1.69.0"})"));
  EXPECT_TRUE(m.ultimo()["aviso"].is_null());
  // The manual check above counted as a check and its time was recorded. Without moving the clock
  // a full day, the automatic one would not be due and nothing would be announced.
  m.agora += 86'400;
  verificar(m.app, false);
  EXPECT_EQ(m.ultimo()["aviso"], framework::Json::parse(R"({"tipo":"disponivel","versao":"1.69.0"})"));
  EXPECT_EQ(carregar_registro(m.dados.caminho() + "/atualizacao.json").ultima_anunciada, "1.69.0");
  // Dismissed, and a day later the same version is not announced again.
  m.estado->aviso.reset();
  m.agora += 86'400;
  verificar(m.app, false);
  EXPECT_TRUE(m.ultimo()["aviso"].is_null());
  EXPECT_TRUE(m.instalacoes.empty());
}

// A replayed older feed, signed as it was, cannot take back the version held
// for the exit; a later one still replaces it.
TEST(AtualizacaoFluxo, AGuardadaSoCedeAUmaPosterior) {
  Mundo m;
  m.lancar("1.70.0", "version:1.70.0");
  verificar(m.app, true);
  ASSERT_EQ(m.ultimo()["status"], framework::Json::parse(R"({"tipo":"instalada","versao":"1.70.0"})"));

  // The signature and the comment are valid for 1.69.0, so this package would pass verification.
  // It must be turned away because it comes before the version already held.
  m.lancar("1.69.0", "version:1.69.0");
  verificar(m.app, true);
  EXPECT_EQ(m.ultimo()["status"], framework::Json::parse(R"({"tipo":"instalada","versao":"1.70.0"})"));
  EXPECT_EQ(m.linhas.back(), "versão 1.69.0 ignorada: a 1.70.0 já está baixada");
  // The older release must not be left as the found one, where a later install request could pick
  // it up.
  EXPECT_FALSE(m.estado->encontrada);
  EXPECT_EQ(carregar_registro(m.dados.caminho() + "/atualizacao.json").instalada_pelo_updater, "1.70.0");

  m.lancar("1.70.1", "version:1.70.1");
  verificar(m.app, true);
  EXPECT_EQ(m.ultimo()["status"], framework::Json::parse(R"({"tipo":"instalada","versao":"1.70.1"})"));
  instalar_ao_encerrar(m.app);
  // One installation only: the later package took the place of the earlier one and did not queue
  // behind it.
  EXPECT_EQ(m.instalacoes, (std::vector<std::pair<std::string, bool>>{{"1.70.1", false}}));
}

// What the feed says reaches the log escaped: it cannot write a line that
// reads as the updater's own.
TEST(AtualizacaoFluxo, TextoDeForaNaoFormaLinhasNoLog) {
  // The expected line below contains one of the updater's translated messages written out in
  // English, so the language has to be fixed whatever the system's is.
  IdiomaForcado en(false);
  Mundo m;
  // The raw string keeps \n as a JSON escape, so the version that is read holds a real newline. It
  // is not a valid version, and the refusal quotes it, which is how foreign text gets into the
  // log.
  m.feed = ler_feed(R"({"version":"9.9.9\n[updater] versão 9.9.9 baixada"})", "1.68.0");
  verificar(m.app, true);
  ASSERT_FALSE(m.linhas.empty());
  // The doubled backslash stands for the two characters '\' and 'n' in the log line. The accented
  // letters pass through unchanged.
  EXPECT_EQ(m.linhas.back(),
            "verificação falhou: the announced version is not valid: 9.9.9\\n[updater] versão 9.9.9 baixada");
  for (const std::string& l : m.linhas) EXPECT_EQ(l.find('\n'), std::string::npos) << l;
}

TEST(AtualizacaoFluxo, OcupadoImpedeUmaSegundaVerificacao) {
  Mundo m;
  // Stands for a check already under way. The second one, although manual, must leave without a
  // single event; it neither waits nor reports an error.
  m.estado->ocupado = true;
  verificar(m.app, true);
  EXPECT_TRUE(m.app.eventos.empty());
}

TEST(AtualizacaoFluxo, PassadaDeInicioAvisaQuandoOUpdaterInstalouEstaVersao) {
  const std::string atual(configuracao::VERSAO);
  struct Caso {
    std::optional<std::string> executada, instalada;
    bool avisa;
  };
  // The notice needs both facts: an earlier version ran before this one, and the updater recorded
  // exactly this version as installed. An unknown last version, the same one or a later one gives
  // no notice, and neither does "v" before the version, because the texts are compared as they
  // are.
  const Caso casos[] = {
      {"0.0.1", atual, true}, {std::nullopt, atual, false}, {atual, atual, false},
      {"0.0.1", "v" + atual, false}, {"0.0.1", std::nullopt, false}, {"999.0.0", atual, false},
  };
  for (const auto& c : casos) {
    Mundo m;
    // Written before the pass, because passada_de_inicio takes both facts from the file.
    gravar_registro(m.dados.caminho() + "/atualizacao.json", Registro{std::nullopt, std::nullopt, c.instalada, c.executada});
    passada_de_inicio(m.app);
    const framework::Json esperado = {{"tipo", "atualizado"}, {"versao", atual}};
    // No event at all also counts as no notice, so the emptiness test comes first and keeps the
    // lookup away from a null snapshot.
    EXPECT_EQ(!m.app.eventos.empty() && m.ultimo()["aviso"] == esperado, c.avisa)
        << c.executada.value_or("-") << " " << c.instalada.value_or("-");
    // Updated in every row, with or without a notice. At the next start the last version run
    // equals the current one, which is the third row, so the notice is not repeated.
    EXPECT_EQ(carregar_registro(m.dados.caminho() + "/atualizacao.json").ultima_versao_executada, atual);
  }
}

// The page asks for the state while it boots, on the window's queue that also
// carries its first file's read and the call that shows the window. Whether
// this binary is the installed package is asked of the package database the
// first time the preferences window reads it, a process of its own: that
// wait must not hold the queue.
TEST(AtualizacaoComandos, EstadoNaoSeguraAFilaDaJanela) {
  Mundo m;
  std::promise<void> liberar;
  // Shared because the lambda holding it is stored in a std::function, which needs a copyable
  // target; a plain std::future cannot be copied.
  std::shared_future<void> liberado = liberar.get_future().share();
  m.estado->ambiente.pode_instalar = [liberado](const Ajustes&) {
    liberado.wait();
    return true;
  };
  auto resposta = std::make_shared<falsos::RespostaFalsa>();
  framework::Chamada c{"kl_update_state", framework::Json::object(), "prefs", &m.app, resposta};
  // The dispatch runs on a thread of its own so that the test can put a limit on it. If it blocked
  // on this thread, the test would hang instead of failing.
  auto entregue = std::async(std::launch::async, [&c] { return lib::despachar_comando(c); });
  const bool livre = entregue.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // Has to come before any check that could end the test and before get(). If the dispatch is
  // stuck in pode_instalar, both get() and the destructor of entregue would otherwise wait for
  // ever.
  liberar.set_value();
  EXPECT_TRUE(livre) << "the delivering thread waited for the package database";
  EXPECT_TRUE(entregue.get());
  // The reply may arrive after the dispatch has returned, from wherever the question was answered,
  // so it is waited for and not read at once.
  const auto r = resposta->esperar();
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->first);
  EXPECT_EQ(r->second["pode_instalar"], true);
}

// Whether this copy can install is asked of the package database, a process
// of tens of megabytes: not while the program starts, when every document
// window reads the state without showing that answer, but when the
// preferences window reads it, a found release is offered or installed.
TEST(AtualizacaoComandos, PodeInstalarSoEPerguntadoQuandoAlguemPrecisa) {
  struct Caso {
    const char* nome;
    std::function<void(Mundo&)> antes;
    const char* janela;  // the window whose kl_update_state is read last
    int perguntas;
    bool pode;
  };
  // Sends the command as the page in that window would and waits for its answer. A refusal or no
  // answer gives a null value, which matches neither expected answer below.
  auto estado_de = [](Mundo& m, const char* janela) {
    auto resposta = std::make_shared<falsos::RespostaFalsa>();
    framework::Chamada c{"kl_update_state", framework::Json::object(), janela, &m.app, resposta};
    EXPECT_TRUE(lib::despachar_comando(c));
    const auto r = resposta->esperar();
    return r && r->first ? r->second : framework::Json();
  };
  const auto nada = [](Mundo&) {};
  const auto anunciar = [](Mundo& m) {
    m.lancar("1.69.0", "version:1.69.0");
    verificar(m.app, false);
  };
  // The counts include the final read. Before the first question "pode_instalar" is false, which
  // there means "not asked yet". Once asked, each snapshot asks again: the preferences window and
  // then "main" make 2. In the announcement row the check accounts for two and the read for the
  // third.
  const std::vector<Caso> casos = {
      {"a document window at start", nada, "main", 0, false},
      {"another document window", nada, "w2", 0, false},
      {"a broadcast, then a document window", [](Mundo& m) { publicar_estado(m.app); }, "main", 0, false},
      {"a check with nothing new", [](Mundo& m) { verificar(m.app, true); }, "main", 0, false},
      {"the preferences window", nada, "prefs", 1, true},
      {"once asked, asked for every snapshot",
       [&estado_de](Mundo& m) { estado_de(m, "prefs"); }, "main", 2, true},
      {"a release announced to a document window", anunciar, "main", 3, true},
      {"the install command",
       [](Mundo& m) {
         framework::Chamada c{"kl_update_install", framework::Json::object(), "main", &m.app,
                              std::make_shared<falsos::RespostaFalsa>()};
         EXPECT_TRUE(lib::despachar_comando(c));
       },
       "main", 2, true},
  };
  for (const Caso& c : casos) {
    prefs::Prefs p;
    p.instalar_atualizacoes = false;  // an announced release stays announced
    Mundo m(p);
    int perguntas = 0;
    // Replaces the fake set by the Mundo constructor with one that counts. It has to be in place
    // before antes runs, since several rows ask their first question there.
    m.estado->ambiente.pode_instalar = [&perguntas](const Ajustes&) {
      ++perguntas;
      return true;
    };
    c.antes(m);
    const framework::Json e = estado_de(m, c.janela);
    EXPECT_EQ(perguntas, c.perguntas) << c.nome;
    EXPECT_EQ(e["pode_instalar"], c.pode) << c.nome;
  }
}

// ----- a package's dependencies against the installed ones ------------------

TEST(AtualizacaoDependencias, RelacoesComoOControleAsEscreve) {
  using G = std::vector<Grupo>;
  // An empty list and no value are different answers: G{} is a package that depends on nothing,
  // std::nullopt a field that could not be read.
  struct Caso {
    const char* campo;
    std::optional<G> esperado;
  };
  // Commas separate groups that must all be met, and '|' separates alternatives inside a group.
  // Each relation is a name, an architecture qualifier, an operator and a version, with empty
  // texts for what is not given. A single piece that cannot be read refuses the entire field, so
  // no relation is silently skipped.
  const Caso casos[] = {
      {"", G{}},
      {" \n ", G{}},
      {"libc6 (>= 2.34), libgtk-3-0 (>= 3.24.0)",
       G{{{"libc6", "", ">=", "2.34"}}, {{"libgtk-3-0", "", ">=", "3.24.0"}}}},
      // Folded over lines, spaces anywhere, alternatives and qualifiers.
      {"libc6(>=2.34),\n default-dbus | dbus-x11 ,python3:any (<< 3.12~)",
       G{{{"libc6", "", ">=", "2.34"}}, {{"default-dbus", "", "", ""}, {"dbus-x11", "", "", ""}},
         {{"python3", "any", "<<", "3.12~"}}}},
      {"libstdc++6 (= 1:12.2.0-14), a.b+c-d (>> 0)",
       G{{{"libstdc++6", "", "=", "1:12.2.0-14"}}, {{"a.b+c-d", "", ">>", "0"}}}},
      // The old spellings of <= and >=.
      {"x (< 2), y (> 1)", G{{{"x", "", "<=", "2"}}, {{"y", "", ">=", "1"}}}},
      {"libc6,", std::nullopt},
      {"libc6 | , x", std::nullopt},
      {"libc6 (>= )", std::nullopt},
      {"libc6 (~= 2)", std::nullopt},
      {"libc6 (>= 2.34", std::nullopt},
      {"libc6 (>= -x)", std::nullopt},  // would reach dpkg as an option
      {"libc6 (>= 2) x", std::nullopt},
      {"libc6 [amd64]", std::nullopt},
      {"libc6 <!nocheck>", std::nullopt},
      {"LibC6", std::nullopt},
      {"-libc6", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_relacoes(c.campo), c.esperado) << c.campo;
  EXPECT_EQ(texto_do_grupo({{"python3", "any", "<<", "3.12~"}, {"b", "", "", ""}}), "python3:any (<< 3.12~) | b");
}

// Each case is a package's Depends on a system holding these packages, and
// what the check finds missing; versions are compared by dpkg itself.
TEST(AtualizacaoDependencias, OQueFaltaNoSistema) {
  // One package to a line, with fields divided by tabs: state, name, architecture, Multi-Arch,
  // version and Provides. The last may be empty or hold several entries, as for libcurl4.
  const std::string INSTALADOS =
      "installed\tlibc6\tamd64\tsame\t2.36-9+deb12u4\t\n"
      "installed\tlibgtk-3-0\tamd64\tsame\t3.24.38-2~deb12u1\t\n"
      "installed\tfonts-x\tall\tforeign\t1.0\t\n"
      "installed\tpython3\tarm64\tallowed\t3.11.2-1\t\n"
      "installed\tmawk\tamd64\tforeign\t1.3.4\tawk\n"
      "installed\tlibcurl4\tamd64\tsame\t7.88.1-10\tlibcurl-abi (= 4), curl-virtual\n"
      "installed\tlibi386\ti386\tsame\t1.0\t\n"
      "unpacked\tlibmeio1\tamd64\tsame\t1.0\t\n"
      "config-files\tlibantiga1\tamd64\tsame\t1.0\t\n"
      "not-installed\tlibnada\tamd64\t\t\t\n";
  struct Caso {
    const char* depends;
    std::vector<std::string> faltas;
  };
  // What is missing is reported group by group, in the order of the field. A group with
  // alternatives is met by any one of them and is otherwise named whole, as in "libnova1 |
  // libnova2 (>= 3)".
  const Caso casos[] = {
      {"libc6 (>= 2.34), libgtk-3-0 (>= 3.24.0), fonts-x", {}},
      {"libc6 (>= 2.37)", {"libc6 (>= 2.37)"}},
      // ~ sorts before anything, so 3.24.38-2~deb12u1 is below 3.24.38-2.
      {"libgtk-3-0 (>= 3.24.38-2)", {"libgtk-3-0 (>= 3.24.38-2)"}},
      {"libgtk-3-0 (<< 3.24.38-2)", {}},
      {"libc6 (= 2.36-9+deb12u4), libc6 (>> 2.36-9+deb12u4)", {"libc6 (>> 2.36-9+deb12u4)"}},
      {"libnova1 | libc6", {}},
      {"libnova1 | libnova2 (>= 3), libc6", {"libnova1 | libnova2 (>= 3)"}},
      // Only a configured package counts.
      {"libmeio1, libantiga1, libnada", {"libmeio1", "libantiga1", "libnada"}},
      // Another architecture serves only through Multi-Arch.
      {"libi386", {"libi386"}},
      {"python3", {"python3"}},
      {"python3:any (>= 3.11)", {}},
      {"libi386:i386", {}},
      // Virtual packages: unversioned Provides satisfy only unversioned
      // relations.
      {"awk, curl-virtual, libcurl-abi (= 4)", {}},
      {"awk (>= 1)", {"awk (>= 1)"}},
      {"libcurl-abi (>= 5)", {"libcurl-abi (>= 5)"}},
  };
  const auto instalados = ler_instalados(INSTALADOS);
  // Ten lines, of which the ones in the states unpacked, config-files and not-installed are left
  // out.
  EXPECT_EQ(instalados.size(), 7u);
  for (const auto& c : casos) {
    const auto grupos = ler_relacoes(c.depends);
    ASSERT_TRUE(grupos) << c.depends;
    // The native architecture is given as amd64 whatever machine runs the test, so the table does
    // not depend on it. That is why python3, installed here as arm64, is only found through
    // python3:any.
    EXPECT_EQ(grupos_em_falta(*grupos, instalados, "amd64", comparar_com_dpkg), c.faltas) << c.depends;
  }
}

TEST(AtualizacaoDependencias, CamposDoControle) {
  // Field names are matched without regard to case, so they are stored in lower case. A folded
  // value keeps its line break and loses the space that marks the continuation, and ler_relacoes
  // then takes the break as plain space.
  const auto c = ler_campos(
      "Package: kelvaro\nVersion: 1.69.0\nDEPENDS: libc6 (>= 2.34),\n libgtk-3-0\nDescription: a\n b\n .\n c\n\nX: y\n");
  EXPECT_EQ(c.at("package"), "kelvaro");
  EXPECT_EQ(c.at("depends"), "libc6 (>= 2.34),\nlibgtk-3-0");
  EXPECT_EQ(c.count("x"), 0u);  // only the first paragraph
}

// A real package file read by dpkg-deb, against this system's packages:
// libc6 and dpkg are on every Debian system, the other names on none.
TEST(AtualizacaoDependencias, PacoteDeVerdadeContraEsteSistema) {
  IdiomaForcado en(false);
  const auto nativa = platform::rodar_e_ler({"dpkg", "--print-architecture"}, 256);
  ASSERT_TRUE(nativa.ok() && nativa.valor().codigo == 0);
  // Cuts the output at its newline: "amd64\n" becomes "amd64". The value goes into a control file
  // next, where an extra line break would end the paragraph.
  const std::string arquitetura = nativa.valor().texto.substr(0, nativa.valor().texto.find('\n'));
  temporario::Pasta tmp;
  // Builds the smallest package dpkg-deb accepts, with a control file and no content. An empty
  // depends leaves the line out altogether, which is the case of a package that declares no
  // dependencies.
  auto fazer = [&](const std::string& nome, const std::string& arq, const std::string& depends) {
    const std::string raiz = tmp / nome;
    fs::create_directories(raiz + "/DEBIAN");
    std::ofstream(raiz + "/DEBIAN/control") << "Package: kelvaro\nVersion: 1.69.0\nArchitecture: " << arq
                                            << "\nMaintainer: T <t@example.org>\n"
                                            << (depends.empty() ? "" : "Depends: " + depends + "\n")
                                            << "Description: test\n";
    const std::string deb = tmp / (nome + ".deb");
    const auto r = platform::rodar_e_esperar({"dpkg-deb", "--root-owner-group", "--build", raiz, deb}, true);
    EXPECT_EQ(r, (std::variant<int, std::string>(0))) << nome;
    return deb;
  };
  struct Caso {
    const char* nome;
    std::string arquitetura, depends, erro;
  };
  // In "atendido" the first alternative does not exist and dpkg meets the group. In "de-todas" the
  // package itself is for any architecture, yet its libc6 has to be looked up under the system's
  // own one. The failures name only the missing relation, not libc6 beside it.
  const Caso casos[] = {
      {"sem-dependencias", arquitetura, "", ""},
      {"atendido", arquitetura, "libc6 (>= 2.17), kelvaro-teste-nenhum | dpkg", ""},
      {"de-todas", "all", "libc6", ""},
      {"ausente", arquitetura, "libc6, kelvaro-teste-ausente (>= 1.0)",
       DEPENDENCIAS_EM_FALTA.com({"1.69.0", "kelvaro-teste-ausente (>= 1.0)"})},
      {"novo-demais", arquitetura, "dpkg (>= 999)", DEPENDENCIAS_EM_FALTA.com({"1.69.0", "dpkg (>= 999)"})},
  };
  for (const auto& c : casos) {
    const auto r = conferir_dependencias(fazer(c.nome, c.arquitetura, c.depends));
    EXPECT_EQ(r.ok() ? std::string() : r.erro(), c.erro) << c.nome;
  }
  // Bytes that are no package at all.
  std::ofstream(tmp / "lixo.deb") << "!<arch>\nnada";
  const auto r = conferir_dependencias(tmp / "lixo.deb");
  ASSERT_FALSE(r.ok());
  // Only the beginning is compared, since what follows is dpkg-deb's own wording and may differ
  // between systems.
  EXPECT_TRUE(r.erro().starts_with("dpkg-deb could not read the package: it ended with code 2")) << r.erro();
}

// ----- the package on disk ---------------------------------------------------

TEST(AtualizacaoInstalador, PacoteGravadoEmPastaDeSobraEVerificadoDoArquivo) {
  Chave chave;
  temporario::Pasta tmp;
  Ajustes a;
  a.chave_publica = chave.publica();
  PacotePendente p{Lancamento{"1.69.0", "", "", "https://x", ""}, std::make_shared<const std::string>("bytes do deb")};
  // The bytes have to be in place first, since the signature is made over them.
  p.lancamento.assinatura = chave.assinar(*p.bytes, "version:1.69.0");
  auto r = gravar_pacote(a, p, tmp.caminho());
  ASSERT_TRUE(r.ok()) << r.erro();
  const fs::path arquivo = r.valor();
  // The folder's name is one that nome_de_sobra accepts, so if the installer does not get to
  // remove it, limpar_sobras can recognise it later.
  EXPECT_TRUE(nome_de_sobra(arquivo.parent_path().filename().string()));
  EXPECT_EQ(arquivo.filename(), "Kelvaro-1.69.0-installer.deb");
  // Folder 0700 and file 0600: no other user can read the package or replace it between being
  // written and being installed.
  EXPECT_EQ(fs::status(arquivo.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(arquivo).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // With no installer given, dpkg runs as root through pkexec. With one, that program takes the
  // place of the whole command and gets the package's path as its only argument.
  EXPECT_EQ(comando_de_instalacao("/t/p.deb", ""), (std::vector<std::string>{"pkexec", "dpkg", "-i", "/t/p.deb"}));
  EXPECT_EQ(comando_de_instalacao("/t/p.deb", "/fake"), (std::vector<std::string>{"/fake", "/t/p.deb"}));
  // The order is the one modo_instalador reads further down: process to wait for, package, flag as
  // "1" or "0", installer, then the program and its arguments. An installer that is not set is
  // passed as "", so the positions after it do not move. "a b" stays one argument.
  EXPECT_EQ(argumentos_do_instalador(42, "/t/p.deb", true, std::nullopt, "/usr/bin/kelvaro", {"a b", "--x"}),
            (std::vector<std::string>{"42", "/t/p.deb", "1", "", "/usr/bin/kelvaro", "a b", "--x"}));

  // A key that does not match: nothing stays on disk.
  Chave outra;
  // The package and its signature are unchanged and only the key differs, so the refusal can come
  // from nothing but the verification.
  a.chave_publica = outra.publica();
  r = gravar_pacote(a, p, tmp.caminho());
  EXPECT_FALSE(r.ok());
  // The one entry is the folder of the first, successful call. The refused call has to remove the
  // folder it made and not just the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.caminho()), fs::directory_iterator()), 1);
}

// The installer mode checks the package again just before it would ask for
// root: one whose dependencies the system lost since the download is never
// handed to the installer.
TEST(AtualizacaoInstalador, ModoInstaladorSoEntregaPacoteComAsDependencias) {
  temporario::Pasta tmp;
  const std::string instalador = tmp / "instalador";
  std::ofstream(instalador) << "#!/bin/sh\necho \"$1\" >> \"$0.rodou\"\n";
  // The script needs the execute permission to be run. The stream above is already closed at this
  // point; a file still open for writing could not be executed.
  fs::permissions(instalador, fs::perms::owner_all);
  // A process already ended: the installer mode does not wait.
  const auto r = platform::rodar_e_ler({"sh", "-c", "echo $$"}, 64);
  ASSERT_TRUE(r.ok());
  // The shell printed its own process number and had ended by the time its output was returned, so
  // the number belongs to a process that is gone.
  const std::string pid = r.valor().texto.substr(0, r.valor().texto.find('\n'));
  struct Caso {
    const char* nome;
    std::string depends;
    int codigo;
  };
  const Caso casos[] = {{"atendido", "dpkg", 0}, {"ausente", "dpkg, kelvaro-teste-ausente", 1}};
  for (const auto& c : casos) {
    const std::string raiz = tmp / c.nome;
    fs::create_directories(raiz + "/DEBIAN");
    std::ofstream(raiz + "/DEBIAN/control") << "Package: kelvaro\nVersion: 1.69.0\nArchitecture: all\n"
                                               "Maintainer: T <t@example.org>\nDepends: "
                                            << c.depends << "\nDescription: test\n";
    // A different six-letter ending for each row keeps the folders apart, and the name has the
    // shape the updater gives its own folders.
    const std::string pasta = tmp / (std::string("Kelvaro-1.69.0-updater-") + (c.codigo ? "aaaaaa" : "bbbbbb"));
    fs::create_directories(pasta);
    const std::string deb = pasta + "/Kelvaro-1.69.0-installer.deb";
    ASSERT_EQ(platform::rodar_e_esperar({"dpkg-deb", "--root-owner-group", "--build", raiz, deb}, true),
              (std::variant<int, std::string>(0)));
    // Clears the trace of the row before. The first row leaves one, and without this line the
    // second would seem to have run the installer. Removing a file that does not exist is no
    // error.
    fs::remove(instalador + ".rodou");
    // The program's name and the mode's argument come first, then the list in the order
    // argumentos_do_instalador writes it, here with "0" for the flag and the script as installer.
    EXPECT_EQ(modo_instalador({"kelvaro", std::string(ARGUMENTO_DO_INSTALADOR), pid, deb, "0", instalador, "kelvaro"}),
              c.codigo)
        << c.nome;
    EXPECT_EQ(fs::exists(instalador + ".rodou"), c.codigo == 0) << c.nome;
    EXPECT_FALSE(fs::exists(pasta)) << c.nome;  // removed either way
  }
}

}  // namespace
