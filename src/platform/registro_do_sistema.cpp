/*
 * Answers every registry query with nothing, an empty list or no value, through one shared object
 * built on the first call and never changed.
 */
#include "platform/registro_do_sistema.hpp"

namespace platform {

namespace {

class RegistroVazio final : public Registro {
 public:
  std::vector<std::string> listar_subchaves(RaizDoRegistro, std::string_view) const override { return {}; }
  std::optional<std::string> ler_texto(RaizDoRegistro, std::string_view, std::string_view) const override {
    return std::nullopt;
  }
};

}  // namespace

const Registro& registro_do_sistema() {
  static const RegistroVazio vazio;
  return vazio;
}

}  // namespace platform
