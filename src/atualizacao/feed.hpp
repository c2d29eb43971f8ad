#pragma once
// The release description the feed answers, and what the check makes of it.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace atualizacao {

// A release as the feed describes it. `versao` is the normal written form of
// its semantic version, the text every later step compares and shows.
struct Lancamento {
  std::string versao;
  std::string notas;
  std::string data;
  std::string url;         // the package, an https address
  std::string assinatura;  // base64 of the whole .minisig file
  bool operator==(const Lancamento&) const = default;
};

// The longest text the feed may give in each field. Each is far above what a
// release needs (a minisign signature is some hundreds of bytes) and small
// enough that nothing the feed says costs time to read, show or store.
inline constexpr std::size_t TETO_DA_VERSAO = 256;
inline constexpr std::size_t TETO_DAS_NOTAS = 64u << 10;
inline constexpr std::size_t TETO_DA_DATA = 64;
inline constexpr std::size_t TETO_DA_URL = 8u << 10;
inline constexpr std::size_t TETO_DA_ASSINATURA = 8u << 10;

// The feed's platform keys for this build, the first one found wins.
inline constexpr std::string_view CHAVES_DE_PLATAFORMA[] = {"linux-x86_64-deb", "linux-x86_64"};

struct SemNovidade {};
struct FalhaDoFeed {
  std::string erro;
};
using ResultadoDoFeed = std::variant<SemNovidade, Lancamento, FalhaDoFeed>;

// Reads a description ({version, notes, pub_date, platforms: {key: {url,
// signature}}} or url and signature at the top) against the running version.
// A version that is not later than `versao_atual` is no news; anything
// malformed, a text longer than its field's ceiling (above), a missing
// package for this platform or a package address that is not https is a
// failure.
ResultadoDoFeed ler_feed(std::string_view texto, std::string_view versao_atual);

}  // namespace atualizacao
