/*
 * Sets environment variables for this process and records each name it set, so that launched
 * programs can be started without them. One mutex guards the record.
 */
#include "platform/ambiente.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

std::mutex trava;
std::vector<std::string>& proprias() {
  static std::vector<std::string> nomes;
  return nomes;
}

}  // namespace

void definir_para_si(const char* nome, const char* valor) {
  std::lock_guard<std::mutex> l(trava);
  // An empty value counts as set: only a missing variable gives null.
  if (g_getenv(nome) != nullptr) return;
  g_setenv(nome, valor, TRUE);
  proprias().emplace_back(nome);
}

std::vector<std::string> variaveis_proprias() {
  std::lock_guard<std::mutex> l(trava);
  return proprias();
}

GAppLaunchContext* contexto_de_lancamento() {
  GAppLaunchContext* ctx = g_app_launch_context_new();
  std::lock_guard<std::mutex> l(trava);
  for (const auto& nome : proprias()) g_app_launch_context_unsetenv(ctx, nome.c_str());
  return ctx;
}

}  // namespace platform
