#pragma once
// Checking a package against its detached signature: the minisign format,
// Ed25519 over the file ("Ed") or over its BLAKE2b-512 hash ("ED"), with a
// trusted comment bound to the signature by a second, global signature.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/resultado.hpp"

namespace atualizacao {

struct ChavePublica {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> chave{};
};

// The key as the configuration carries it: the base64 of a two-line public
// key file (an untrusted comment, then the key line). Nothing when malformed.
std::optional<ChavePublica> ler_chave_publica(std::string_view base64);

// Checks `bytes` against `assinatura_base64` (the base64 of a whole .minisig
// file) with the configured key, and that the trusted comment holds the
// token "version:<versao>" among its blank-separated words, so a validly
// signed older package cannot be passed off as the announced version.
// Done when the package is genuine, else the failure's text.
platform::Feito verificar_pacote(std::string_view chave_base64, std::string_view assinatura_base64,
                                 std::string_view bytes, std::string_view versao);

}  // namespace atualizacao
