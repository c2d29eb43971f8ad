#include "configuracao/configuracao.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "framework/json.hpp"

namespace {

namespace cfg = configuracao;
using framework::Json;

constexpr std::string_view VERSAO_DO_BUILD = KELVARO_VERSAO_DO_BUILD;

// Parses afresh on each call; a document that is not JSON fails the calling test by throwing.
Json documento() { return Json::parse(cfg::DOCUMENTO); }

TEST(Configuracao, DocumentIsTwoSpaceJsonWithCrlfLineEnds) {
  const std::string_view doc = cfg::DOCUMENTO;
  ASSERT_TRUE(doc.ends_with("}\r\n"));
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == '\n') {
      // The i > 0 test comes first so that a line feed at byte 0 does not read before the text.
      ASSERT_TRUE(i > 0 && doc[i - 1] == '\r') << "bare LF at byte " << i;
    }
    if (doc[i] == '\r') {
      ASSERT_TRUE(i + 1 < doc.size() && doc[i + 1] == '\n') << "bare CR at byte " << i;
    }
  }
  // Laid out exactly as a two-space pretty print would lay it out.
  std::string esperado;
  // A line break inside a string value is escaped by dump, so the breaks seen here belong to the
  // layout and each takes a CR. The dump has no final line end, which is why one is added
  // afterwards.
  for (char c : documento().dump(2)) {
    if (c == '\n') esperado += '\r';
    esperado += c;
  }
  esperado += "\r\n";
  EXPECT_EQ(doc, esperado);
}

TEST(Configuracao, TopLevelMembersInOrder) {
  const Json d = documento();
  std::vector<std::string> chaves;
  for (const auto& [chave, valor] : d.items()) chaves.push_back(chave);
  EXPECT_EQ(chaves, (std::vector<std::string>{"$schema", "productName", "mainBinaryName", "version", "identifier",
                                              "build", "app", "bundle", "plugins"}));
}

TEST(Configuracao, IdentityMatchesTheConstants) {
  const Json d = documento();
  EXPECT_EQ(d.at("productName"), cfg::NOME_DO_PRODUTO);
  EXPECT_EQ(d.at("version"), VERSAO_DO_BUILD);
  EXPECT_EQ(d.at("identifier"), cfg::IDENTIFICADOR);
  EXPECT_EQ(d.at("build").at("frontendDist"), "../app");
  EXPECT_EQ(d.at("bundle").at("shortDescription"), cfg::DESCRICAO);
  // Reverse-domain form: dot-separated lower-case words.
  const std::string_view id = cfg::IDENTIFICADOR;
  EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '.'; }));
  // No empty component: no doubled dot, and none at either end.
  EXPECT_TRUE(id.find('.') != id.npos && id.find("..") == id.npos && !id.starts_with('.') && !id.ends_with('.'));
  EXPECT_EQ(d.at("app").at("withGlobalApi"), true);
  EXPECT_EQ(d.at("bundle").at("resources"), Json::array({"recursos/teste-editor.txt"}));
}

TEST(Configuracao, MainWindowMatchesTheConstants) {
  const Json janelas = documento().at("app").at("windows");
  ASSERT_EQ(janelas.size(), 1u);
  const Json& j = janelas[0];
  const auto& c = cfg::JANELA_PRINCIPAL;
  EXPECT_EQ(c.rotulo, "main");
  EXPECT_FALSE(j.contains("label"));  // "main" is the framework's default
  EXPECT_EQ(j.at("title"), c.titulo);
  EXPECT_EQ(j.at("width"), c.largura);
  EXPECT_EQ(j.at("height"), c.altura);
  EXPECT_EQ(j.at("minWidth"), c.largura_minima);
  EXPECT_EQ(j.at("minHeight"), c.altura_minima);
  EXPECT_EQ(j.at("resizable"), c.redimensionavel);
  EXPECT_EQ(j.at("fullscreen"), c.tela_cheia);
  EXPECT_EQ(j.at("visible"), c.visivel);
  // The checks above hold for any size the two sources share; these fix the actual values.
  EXPECT_EQ(c.largura, 1100);
  EXPECT_EQ(c.altura, 760);
  EXPECT_FALSE(c.visivel);
}

TEST(Configuracao, SecurityPolicyText) {
  EXPECT_EQ(cfg::politica_de_seguranca(),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "font-src 'self' data:; connect-src 'self'; frame-src 'self'; object-src 'none'; base-uri 'self'; "
            "form-action 'none'");
  // The document carries the same directives in the same order.
  Json esperado = Json::object();
  // Built in the order of the constant table and compared as dumped text, so a changed order of
  // directives counts as a difference.
  for (const auto& [diretiva, fontes] : cfg::DIRETIVAS_CSP) esperado[std::string(diretiva)] = fontes;
  EXPECT_EQ(documento().at("app").at("security").at("csp").dump(), esperado.dump());
}

// Collects six bits per character and gives out a byte once eight are there. "RWQ=" goes R=17,
// W=22: 17*64+22 = 1110, and 1110>>4 = 69, 'E', with 4 bits left. Q=16 makes 10 bits, whose upper
// eight are 100, 'd'. The padding stops the loop and the 2 spare bits are dropped.
std::string base64_decodificar(std::string_view texto) {
  static const std::string alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string saida;
  unsigned acumulado = 0;
  int bits = 0;
  for (char c : texto) {
    if (c == '=') break;
    const auto pos = alfabeto.find(c);
    // A line end is refused too, so callers must pass the key text without its newline.
    if (pos == std::string::npos) throw std::invalid_argument("not base64");
    acumulado = (acumulado << 6) | static_cast<unsigned>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida += static_cast<char>((acumulado >> bits) & 0xFF);
    }
  }
  return saida;
}

TEST(Configuracao, UpdaterSettings) {
  const Json updater = documento().at("plugins").at("updater");
  EXPECT_EQ(updater.size(), 2u);
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  EXPECT_TRUE(updater.at("endpoints")[0].get<std::string>().starts_with("https://"));

  const std::string pubkey = updater.at("pubkey");
  // 152 characters are 38 groups of four, or 114 bytes, less one for padding: the 113 checked
  // below.
  ASSERT_EQ(pubkey.size(), 152u);
  const std::string chave = base64_decodificar(pubkey);
  // Two lines: the comment naming the 16-hex-digit key id, then the key.
  ASSERT_EQ(chave.size(), 113u) << chave;
  EXPECT_TRUE(chave.starts_with("untrusted comment: minisign public key ")) << chave;
  // The fixed words take 39 bytes and the key id 16, which puts the first newline at 55. The key
  // line fills 56 to 111 and its newline is at 112.
  EXPECT_EQ(chave[55], '\n');
  EXPECT_EQ(chave[112], '\n');
  // The key line is "Ed", the 8-byte key id (little-endian, as the comment
  // shows it reversed) and the 32-byte key.
  const std::string id_no_comentario = chave.substr(39, 16);
  const std::string binario = base64_decodificar(chave.substr(56, 56));
  // 56 characters without padding decode to 42 bytes: 2 + 8 + 32.
  ASSERT_EQ(binario.size(), 42u);
  EXPECT_EQ(binario.substr(0, 2), "Ed");
  char hex[17];
  // Reads bytes 9 down to 2, two digits each. The cast keeps a byte above 7F from being widened as
  // a negative number, and each terminator is overwritten by the next pair.
  for (int i = 0; i < 8; ++i)
    std::snprintf(hex + 2 * i, 3, "%02X", static_cast<unsigned char>(binario[2 + 7 - i]));
  EXPECT_EQ(id_no_comentario, hex);
}

TEST(Versao, ParsesPlainSemanticVersions) {
  EXPECT_EQ(cfg::versao_do_pacote(), cfg::ler_versao(VERSAO_DO_BUILD));
  EXPECT_EQ(cfg::ler_versao("0.0.0"), (cfg::Versao{0, 0, 0}));
  EXPECT_EQ(cfg::ler_versao("10.200.3000"), (cfg::Versao{10, 200, 3000}));
  // Exactly three decimal numbers are accepted, with no sign, space, suffix or leading zero. The
  // last text has a number too large to hold, which must be refused and not wrapped.
  for (const char* ruim : {"", "1", "1.68", "1.68.0.0", "1.68.0-beta", "1.68.0+b", "01.68.0", "1.068.0",
                           "1..0", "v1.68.0", " 1.68.0", "1.68.x", "1.68.-0", "1.68.99999999999999999999"}) {
    SCOPED_TRACE(ruim);
    EXPECT_EQ(cfg::ler_versao(ruim), std::nullopt);
  }
}

TEST(TextoSobre, BothLanguages) {
  const std::string versao(VERSAO_DO_BUILD);
  const auto pt = cfg::texto_sobre(true);
  EXPECT_EQ(pt.titulo, "Sobre o Kelvaro");
  EXPECT_EQ(pt.corpo,
            "Kelvaro\nVersão " + versao + "\n\nVisualizador de arquivos de texto e código.\n\nCopyright © 2026 Kelvaro");
  const auto en = cfg::texto_sobre(false);
  EXPECT_EQ(en.titulo, "About Kelvaro");
  EXPECT_EQ(en.corpo, "Kelvaro\nVersion " + versao + "\n\nViewer for text and code files.\n\nCopyright © 2026 Kelvaro");
  EXPECT_EQ(documento().at("bundle").at("copyright"), "Copyright © 2026 Kelvaro");
}

TEST(TextoSobre, UnreadableCopyrightGivesAnEmptyLine) {
  for (const char* doc : {"", "não é JSON", "[]", "{}", R"({"bundle": 1})", R"({"bundle": {}})",
                          R"({"bundle": {"copyright": 2026}})", R"({"bundle": {"copyright": null}})",
                          R"({"bundle": {"copyright": "x"})", "\xff"}) {
    SCOPED_TRACE(doc);
    EXPECT_EQ(cfg::texto_sobre(false, doc).corpo,
              "Kelvaro\nVersion " + std::string(VERSAO_DO_BUILD) + "\n\nViewer for text and code files.\n\n");
  }
  // A readable document passed in supplies its own line, which shows that the text is not fixed in
  // the code.
  EXPECT_EQ(cfg::texto_sobre(true, R"({"bundle": {"copyright": "© outro"}})").corpo,
            "Kelvaro\nVersão " + std::string(VERSAO_DO_BUILD) + "\n\nVisualizador de arquivos de texto e código.\n\n© outro");
}

}  // namespace
