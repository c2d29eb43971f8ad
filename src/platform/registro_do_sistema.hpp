#pragma once
// Read-only access to a system registry of installed programs. Linux keeps
// none, so the system's is empty; tests fill one to drive the readers that
// consult it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RaizDoRegistro { UsuarioAtual, Maquina };

class Registro {
 public:
  virtual ~Registro() = default;
  // The names of the subkeys of `raiz`\`subchave`, in the registry's order;
  // empty when the key is missing.
  virtual std::vector<std::string> listar_subchaves(RaizDoRegistro raiz, std::string_view subchave) const = 0;
  // A non-empty string value; `valor` "" names the key's default value.
  virtual std::optional<std::string> ler_texto(RaizDoRegistro raiz, std::string_view subchave,
                                               std::string_view valor) const = 0;
};

const Registro& registro_do_sistema();

}  // namespace platform
