#pragma once
// The program's compiled configuration: identity, main window, page security
// policy, and the configuration document itself, carried whole as text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// VERSAO and DIRETIVAS_CSP, made from package.json.
#include "configuracao/identidade.hpp"

namespace configuracao {

inline constexpr std::string_view IDENTIFICADOR = "app.kelvaro.viewer";
inline constexpr std::string_view NOME_DO_PRODUTO = "Kelvaro";
inline constexpr std::string_view DESCRICAO = "Visualizador read-only de arquivos de texto e código";
inline constexpr std::string_view CANAL = "site";
// The updater's settings, the same values the document's plugins.updater
// carries: the release feed and the public half of the release signing key
// (base64 of a minisign public key file).
inline constexpr std::string_view ENDPOINT_DE_ATUALIZACAO = "https://atualizacoes.kelvaro.app/linux/latest.json";
inline constexpr std::string_view CHAVE_DE_ATUALIZACAO =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQThDOEUxQUVBNkQ5QUI5MwpSV1NUcTltbXJ1SElxSWd0VGNYd2UxOHV5"
    "VThLYkVlWTNIY2VKajlrb3U4RUc0ODRIU3ZlZ1JWWQo=";
// The pages are served from ESQUEMA://localhost.
inline constexpr std::string_view ESQUEMA = "kl";

struct JanelaConfigurada {
  std::string_view rotulo;
  std::string_view titulo;
  int largura, altura;
  int largura_minima, altura_minima;
  bool redimensionavel;
  bool tela_cheia;
  bool visivel;
};

// Created hidden: the page shows it once its first screen is decided.
inline constexpr JanelaConfigurada JANELA_PRINCIPAL{
    "main", NOME_DO_PRODUTO, 1100, 760, 480, 400, true, false, false};

// DIRETIVAS_CSP, the security policy of every page: page calls go through
// the web view's message channel and large answers through our own scheme,
// so connections need nothing beyond 'self'.

// The policy as one header or meta text: "name sources; name sources…".
std::string politica_de_seguranca();

// The configuration document: JSON, two-space indentation, CRLF line ends.
extern const std::string_view DOCUMENTO;

struct Versao {
  std::uint64_t major, minor, patch;
  friend bool operator==(const Versao&, const Versao&) = default;
};

// A plain "major.minor.patch" of decimal numbers without leading zeros.
std::optional<Versao> ler_versao(std::string_view texto);

// The package version, parsed from VERSAO.
Versao versao_do_pacote();

struct TextoSobre {
  std::string titulo, corpo;
};

// The About box. The copyright line is read from the document each time;
// when it cannot be read the line is empty and the box still opens.
TextoSobre texto_sobre(bool portugues, std::string_view documento = DOCUMENTO);

}  // namespace configuracao
