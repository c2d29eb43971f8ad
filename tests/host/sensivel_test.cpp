/*
 * Fixes which paths are treated as secret files, judged by the last name alone and without regard
 * to case.
 */
#include "alcance/sensivel.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Sensivel, ByTheLastNameOnly) {
  // Rows come in near pairs that mark the edges of each rule. A name may match by its beginning
  // (id_ and .env), by its ending (.pem, .key) or as a whole: credentials is secret but
  // credentials.txt is not, and .npmrc is but my.npmrc is not. When a rule changes, add both the
  // name that matches and the closest one that must not.
  const std::pair<const char*, bool> casos[] = {
      {"/h/.ssh/id_rsa", true},
      {"/h/id_ed25519.pub", true},
      {"/h/id_", true},
      {"/h/id", false},
      {"/h/.env", true},
      {"/h/.env.local", true},
      {"/h/.envrc", true},
      {"/h/production.env", true},
      {"/h/SERVER.PEM", true},
      {"/h/environment.txt", false},
      {"/h/x.jks", true},
      {"/h/a.kdbx", true},
      {"/h/key.ovpn", true},
      {"/h/terraform.tfvars", true},
      {"/h/site.htpasswd", true},
      {"/h/my.keystore", true},
      {"/h/.netrc", true},
      {"/h/backup.netrc", true},
      {"/h/a.p12", true},
      {"/h/a.pfx", true},
      {"/h/server.key", true},
      {"/h/credentials", true},
      {"/h/CREDENTIALS", true},
      {"/h/.git-credentials", true},
      {"/h/credentials.txt", false},
      {"/h/my.npmrc", false},
      {"/h/.npmrc", true},
      {"/h/.pypirc", true},
      {"/h/.pgpass", true},
      {"/h/.ssh", false},  // named like a secret folder, but not a secret file
      {"/h/.ssh/config", false},
      {"/", false},
      {"/h/..", false},
      {"/h/ID_RSA", true},
      {"/h/.key", true},  // a name equal to an ending
      {"/h/.pem", true},
      {"/h/a.b", false},  // below four bytes, only id_
  };
  for (const auto& [caminho, esperado] : casos)
    EXPECT_EQ(alcance::arquivo_sensivel(caminho), esperado) << caminho;
}

}  // namespace
