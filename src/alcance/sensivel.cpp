/*
 * Judges from the last component of a path whether the name is of a secret-bearing kind, by
 * prefix, ending or whole name.
 */
#include "alcance/sensivel.hpp"

#include <array>
#include <string>

#include "platform/caminho.hpp"
#include "alcance/unicode.hpp"

namespace alcance {

namespace {

constexpr std::array<std::string_view, 12> FINAIS{".env",   ".pem",      ".key",    ".p12", ".pfx",      ".kdbx",
                                                  ".netrc", ".htpasswd", ".tfvars", ".jks", ".keystore", ".ovpn"};
constexpr std::array<std::string_view, 5> NOMES{".npmrc", ".pypirc", ".pgpass", "credentials", ".git-credentials"};

}  // namespace

bool arquivo_sensivel(std::string_view caminho) {
  const platform::Componentes c = platform::componentes(caminho);
  if (c.nomes.empty() || c.nomes.back() == "..") return false;
  const std::string nome = minusculas(c.nomes.back());
  // The prefix ".env" and the shortest endings have four characters, so among shorter names only
  // "id_" itself can match.
  if (nome.size() < 4) return nome == "id_";
  // Prefixes catch variants such as ".env.local" and "id_rsa.pub"; "prod.env" is left to the
  // endings below.
  if (nome.starts_with(".env") || nome.starts_with("id_")) return true;
  for (std::string_view f : FINAIS)
    if (nome.ends_with(f)) return true;
  for (std::string_view n : NOMES)
    if (nome == n) return true;
  return false;
}

}  // namespace alcance
