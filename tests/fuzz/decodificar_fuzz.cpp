// libFuzzer target for decodificar_bytes and the decoders behind it.
//
// Beyond "no crash, no sanitizer report", it checks what must hold for any
// input: the text is valid UTF-8; bytes that are valid UTF-8 come back
// unchanged; the encoding answered is one the routine may answer. The first
// input byte also picks one decoder to run directly on the rest, and whatever
// that decoder produced without loss is encoded back (which must not crash,
// and must succeed for the Unicode encodings).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codificacao/codificar.hpp"
#include "codificacao/decodificar.hpp"
#include "codificacao/deteccao.hpp"
#include "codificacao/rotulos.hpp"
#include "codificacao/utf8_do_padrao.hpp"

using namespace codificacao;

namespace {

void exigir(bool condicao) {
  if (!condicao) std::abort();
}

bool resposta_possivel(const std::string& nome) {
  if (nome == "UTF-16LE" || nome == "UTF-16BE") return true;
  const auto c = procurar_rotulo(nome);
  if (!c) return false;
  for (Codificacao candidata : candidatas_do_palpite()) {
    if (candidata == *c) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string_view bytes(reinterpret_cast<const char*>(dados), tamanho);

  const TextoDecodificado r = decodificar_bytes(std::string(bytes));
  exigir(utf8_valido(r.texto));
  exigir(resposta_possivel(r.codificacao));
  if (!r.bom && utf8_valido(bytes)) {
    exigir(r.texto == bytes && r.codificacao == "UTF-8" && !r.perda);
  }

  if (tamanho == 0) return 0;
  const auto todas = todas_as_codificacoes();
  const Codificacao escolhida = todas[dados[0] % todas.size()];
  const Decodificado d = decodificar(bytes.substr(1), escolhida);
  exigir(utf8_valido(d.texto));
  if (!d.perda) {
    const Codificado volta = codificar(d.texto, escolhida);
    if (escolhida == Codificacao::utf_8 || escolhida == Codificacao::utf_16le ||
        escolhida == Codificacao::utf_16be) {
      exigir(std::holds_alternative<std::string>(volta));
    }
  }
  return 0;
}
