// The application's registered state: asked for where it is optional,
// required where start-up always registers it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "falsos.hpp"

namespace {

struct EstadoDeTeste {
  int valor = 0;
};
struct EstadoNuncaRegistrado {};

TEST(EstadoDoApp, ARequiredStateIsTheRegisteredOneAndAMissingOneStopsTheProcessNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  falsos::AppFalso app;
  auto registrado = std::make_shared<EstadoDeTeste>();
  app.registrar(registrado);
  EXPECT_EQ(&app.exigir<EstadoDeTeste>(), registrado.get());
  EXPECT_EQ(app.estado<EstadoNuncaRegistrado>(), nullptr);
  EXPECT_DEATH(app.exigir<EstadoNuncaRegistrado>(),
               "\\[framework\\] estado não registrado: .*EstadoNuncaRegistrado");
}

}  // namespace
