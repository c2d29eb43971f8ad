#include "configuracao/configuracao.hpp"

#include <charconv>

#include "framework/json.hpp"

namespace configuracao {

namespace {

// Written with plain line ends; the document's CRLF form is made from it at
// compile time, so the source file's own line ends never matter.
constexpr std::string_view DOCUMENTO_LF = R"json({
  "$schema": "./configuracao.schema.json",
  "productName": "Kelvaro",
  "mainBinaryName": "kelvaro",
  "version": ")json" KELVARO_VERSAO R"json(",
  "identifier": "app.kelvaro.viewer",
  "build": {
    "frontendDist": "../app"
  },
  "app": {
    "windows": [
      {
        "title": "Kelvaro",
        "width": 1100,
        "height": 760,
        "minWidth": 480,
        "minHeight": 400,
        "resizable": true,
        "fullscreen": false,
        "visible": false
      }
    ],
    "security": {
      "csp": )json" KELVARO_CSP_DO_DOCUMENTO R"json(
    },
    "withGlobalApi": true
  },
  "bundle": {
    "active": true,
    "targets": [
      "deb"
    ],
    "publisher": "Kelvaro",
    "copyright": "Copyright © 2026 Kelvaro",
    "category": "DeveloperTool",
    "shortDescription": "Visualizador read-only de arquivos de texto e código",
    "longDescription": "Visualizador read-only de arquivos de texto e código: abre um arquivo por vez, com realce de sintaxe, Markdown renderizado e tema claro ou escuro. Offline.",
    "icon": [
      "../packaging/icons/32x32.png",
      "../packaging/icons/128x128.png",
      "../packaging/icons/256x256.png"
    ],
    "resources": [
      "recursos/teste-editor.txt"
    ],
    "fileAssociations": [],
    "linux": {
      "deb": {
        "depends": [
          "libgtk-3-0",
          "libwebkit2gtk-4.1-0"
        ],
        "recommends": [
          "fonts-noto-color-emoji"
        ],
        "desktopTemplate": "../packaging/kelvaro.desktop"
      }
    }
  },
  "plugins": {
    "updater": {
      "endpoints": [
        "https://atualizacoes.kelvaro.app/linux/latest.json"
      ],
      "pubkey": "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQThDOEUxQUVBNkQ5QUI5MwpSV1NUcTltbXJ1SElxSWd0VGNYd2UxOHV5VThLYkVlWTNIY2VKajlrb3U4RUc0ODRIU3ZlZ1JWWQo="
    }
  }
}
)json";

// Length after conversion: a line feed counts two, a carriage return none, any other byte one.
// Both "a\nb" and "a\r\nb" give 4. The rules must match the loop below, which fills an array of
// exactly this size.
constexpr std::size_t tamanho_crlf(std::string_view t) {
  std::size_t n = 0;
  for (char c : t) {
    if (c == '\n') n += 2;
    else if (c != '\r') n += 1;
  }
  return n;
}

// Evaluated by the compiler, so writing past the array would be a build error. A size counted too
// large would instead leave NUL bytes at the end of the document.
constexpr auto DOCUMENTO_CRLF = [] {
  std::array<char, tamanho_crlf(DOCUMENTO_LF)> saida{};
  std::size_t i = 0;
  for (char c : DOCUMENTO_LF) {
    if (c == '\r') continue;
    if (c == '\n') saida[i++] = '\r';
    saida[i++] = c;
  }
  return saida;
}();

}  // namespace

// constinit guarantees initialisation before any dynamic initialiser runs, so static objects
// elsewhere may read it. The text has no terminating NUL; use its size.
constinit const std::string_view DOCUMENTO{DOCUMENTO_CRLF.data(), DOCUMENTO_CRLF.size()};

std::string politica_de_seguranca() {
  std::string texto;
  for (const auto& [diretiva, fontes] : DIRETIVAS_CSP) {
    // The separator goes before every directive but the first, so the text has no trailing "; ".
    if (!texto.empty()) texto += "; ";
    texto += diretiva;
    texto += ' ';
    texto += fontes;
  }
  return texto;
}

// "1.20.3" gives {1, 20, 3}; "1.2", "1.02.3" and "1.2.3-rc" give nothing.
std::optional<Versao> ler_versao(std::string_view texto) {
  std::uint64_t partes[3];
  const char* p = texto.data();
  const char* const fim = texto.data() + texto.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == fim || *p != '.') return std::nullopt;
      ++p;
    }
    // The end is tested before reading, since a string_view need not have a terminator. This also
    // refuses an empty part, as in "1..3".
    if (p == fim || *p < '0' || *p > '9') return std::nullopt;
    // A lone 0 passes; a 0 followed by another digit does not.
    if (*p == '0' && p + 1 != fim && p[1] >= '0' && p[1] <= '9') return std::nullopt;
    auto [resto, erro] = std::from_chars(p, fim, partes[i]);
    // Catches a part too large for 64 bits, such as 18446744073709551616.
    if (erro != std::errc{}) return std::nullopt;
    p = resto;
  }
  // Whatever follows the third number makes the whole text invalid.
  if (p != fim) return std::nullopt;
  return Versao{partes[0], partes[1], partes[2]};
}

Versao versao_do_pacote() {
  // VERSAO is a constant of ours; a failure here is a fault of the build.
  static const Versao versao = ler_versao(VERSAO).value();
  return versao;
}

namespace {

std::string linha_de_copyright(std::string_view documento) {
  // With exceptions off, malformed JSON yields a discarded value. That is not an object, so the
  // next line turns it into an empty result.
  const framework::Json doc = framework::Json::parse(documento, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return {};
  auto bundle = doc.find("bundle");
  if (bundle == doc.end() || !bundle->is_object()) return {};
  auto copyright = bundle->find("copyright");
  if (copyright == bundle->end() || !copyright->is_string()) return {};
  return copyright->get<std::string>();
}

std::string versao_em_texto(const Versao& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

TextoSobre texto_sobre(bool portugues, std::string_view documento) {
  TextoSobre sobre;
  sobre.titulo = portugues ? "Sobre o Kelvaro" : "About Kelvaro";
  sobre.corpo = "Kelvaro\n";
  sobre.corpo += portugues ? "Versão" : "Version";
  sobre.corpo += ' ';
  sobre.corpo += versao_em_texto(versao_do_pacote());
  sobre.corpo += "\n\n";
  sobre.corpo += portugues ? "Visualizador de arquivos de texto e código." : "Viewer for text and code files.";
  sobre.corpo += "\n\n";
  sobre.corpo += linha_de_copyright(documento);
  return sobre;
}

}  // namespace configuracao
