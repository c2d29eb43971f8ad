#pragma once
// Turning a file's bytes into text: the one routine every reader of user
// files goes through, so the same bytes always give the same text, encoding
// name and flags.
#include <cstddef>
#include <string>
#include <string_view>

#include "codificacao/codificacoes.hpp"

namespace codificacao {

struct TextoDecodificado {
  std::string texto;        // UTF-8, without the byte-order mark
  std::string codificacao;  // canonical name: "UTF-8", "UTF-16LE", "windows-1252" …
  bool bom = false;         // a byte-order mark was found and removed
  bool perda = false;       // at least one ill-formed sequence became U+FFFD
};

// Decodes a whole file. Never fails; touches no disk and no shared state.
//  1. A byte-order mark decides first (EF BB BF: UTF-8; FF FE: UTF-16LE;
//     FE FF: UTF-16BE). The mark is removed and the rest decoded with that
//     encoding's decoder, with no further mark handling.
//  2. Otherwise a buffer that is entirely valid UTF-8 (NUL bytes included) is
//     UTF-8, and the buffer itself becomes the text, without a copy.
//  3. Otherwise the statistical guess (adivinhar_codificacao, deteccao.hpp)
//     picks one of candidatas_do_palpite(), whose decoder decodes the whole
//     buffer. Buffers above LIMITE_DO_DETECTOR are judged on a sample.
// An empty buffer is UTF-8. A U+FEFF after the start is ordinary text, and
// line endings are kept as they are.
TextoDecodificado decodificar_bytes(std::string bytes);

// Which decoder decodificar_bytes would use, found without decoding: the
// same steps 1 to 3.
struct Origem {
  Codificacao codificacao = Codificacao::utf_8;
  std::size_t marca = 0;  // bytes of the byte-order mark, which are no text
  // Valid UTF-8 after the mark: the text is those bytes, as they are.
  bool texto_sao_os_bytes = false;
};
Origem identificar_bytes(std::string_view bytes);

struct Decodificado {
  std::string texto;
  bool perda = false;
};

// One encoding's decoder of the Encoding Standard over the whole input, with
// no byte-order-mark handling. "replacement" decodes any non-empty input to
// a single U+FFFD.
Decodificado decodificar(std::string_view bytes, Codificacao codificacao);

enum class Volta {
  igual,      // encoding the decoded text gives exactly `bytes` again
  perda,      // a byte decodes to U+FFFD (decodificar's perda)
  diferente,  // every byte decodes, but some character encodes to other bytes
};

// A round trip through a single-byte encoding (de_um_byte or x-user-defined)
// answered from the index alone, without building the text: its decoder
// and encoder work one byte and one character at a time.
Volta ida_e_volta_um_byte(std::string_view bytes, Codificacao codificacao);

}  // namespace codificacao
