// The variables the viewer sets for its own windows are not handed to the
// programs it launches; a value the user set is kept and handed on.
#include <gtest/gtest.h>

#include <string>

#include "platform/ambiente.hpp"
#include "platform/glib.hpp"

namespace {

bool no_contexto(GAppLaunchContext* ctx, const std::string& nome) {
  char** env = g_app_launch_context_get_environment(ctx);
  const char* v = g_environ_getenv(env, nome.c_str());
  const bool ha = v != nullptr;
  g_strfreev(env);
  return ha;
}

TEST(Ambiente, OQueOProgramaPoeFicaComEleEODoUsuarioPassaAdiante) {
  g_unsetenv("KELVARO_TESTE_PROPRIA");
  g_setenv("KELVARO_TESTE_DO_USUARIO", "dele", TRUE);
  platform::definir_para_si("KELVARO_TESTE_PROPRIA", "1");
  platform::definir_para_si("KELVARO_TESTE_DO_USUARIO", "nosso");

  EXPECT_STREQ(g_getenv("KELVARO_TESTE_PROPRIA"), "1");
  EXPECT_STREQ(g_getenv("KELVARO_TESTE_DO_USUARIO"), "dele");
  auto ctx = platform::glib::Ref<GAppLaunchContext>::adotar(platform::contexto_de_lancamento());
  EXPECT_FALSE(no_contexto(ctx.get(), "KELVARO_TESTE_PROPRIA"));
  EXPECT_TRUE(no_contexto(ctx.get(), "KELVARO_TESTE_DO_USUARIO"));
  EXPECT_TRUE(no_contexto(ctx.get(), "PATH"));
}

}  // namespace
