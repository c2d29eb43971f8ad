/*
 * Takes a path the page asks for through the fence and gives back its canonical form, plus the
 * identity of the file found there. A refusal ends in ForaDaCerca, while a path inside the fence
 * that did not open is only normalized and keeps no identity.
 */
#include "marcas/caminho.hpp"

#include <sys/stat.h>

#include "marcas/textos.hpp"
#include "alcance/cerca.hpp"
#include "escrita/chave.hpp"
#include "escrita/identidade.hpp"
#include "platform/identidade.hpp"
#include "platform/texto_do_caminho.hpp"

namespace marcas {

std::variant<Autorizado, ErroMarcas> caminho_autorizado(std::string_view pedido, alcance::RaizesPermitidas& r) {
  alcance::NaCerca aberto = alcance::abrir_na_cerca(pedido, r);
  if (std::holds_alternative<alcance::Recusado>(aberto)) return ForaDaCerca{};
  Autorizado a;
  if (auto* achado = std::get_if<alcance::Aberto>(&aberto)) {
    a.caminho = achado->canonico;
    // A folder, or a file whose identity cannot be read, still passes, with `id` empty and both
    // numbers zero.
    if (!achado->arquivo.pasta()) {
      auto id = platform::identidade_do_descritor(achado->arquivo.descritor());
      if (id.ok()) {
        a.volume = id.valor().volume;
        a.indice = id.valor().indice;
        a.id = escrita::texto_do_id(a.volume, a.indice);
      }
    }
  } else {
    // Inside the fence but gone: its marks can still be read and saved.
    a.caminho = alcance::normalizar(pedido, r);
  }
  return a;
}

std::optional<ErroMarcas> recusar_caminho_sem_texto(const std::string& caminho) {
  if (platform::texto_do_caminho(caminho) == caminho) return std::nullopt;
  return Io{std::string(CAMINHO_NAO_UTF8)};
}

std::string chave_do_caminho(std::string_view caminho) { return escrita::chave_do_documento(caminho); }

}  // namespace marcas
