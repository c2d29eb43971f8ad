/*
 * Cuts a SHA-256 of the path's text to 64 bits, so two spellings of one path give two keys and two
 * JSON files.
 */
#include "escrita/chave.hpp"

#include "alcance/leitura.hpp"
#include "platform/caminhos.hpp"
#include "platform/texto_do_caminho.hpp"

namespace escrita {

std::string chave_do_documento(std::string_view caminho) {
  return alcance::sha256_hex(platform::texto_do_caminho(caminho)).substr(0, 16);
}

std::string arquivo_do_documento(std::string_view pasta, std::string_view caminho) {
  return platform::juntar_caminho(pasta, chave_do_documento(caminho) + ".json");
}

}  // namespace escrita
