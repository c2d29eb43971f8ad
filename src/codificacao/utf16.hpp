#pragma once
// UTF-16LE and UTF-16BE as the Encoding Standard defines them.
#include <string>
#include <string_view>

namespace codificacao {

// The standard's UTF-16 decoder without byte-order-mark handling, appending
// UTF-8 to `saida`. An unpaired surrogate becomes U+FFFD (a lead surrogate
// followed by another unit is replaced and that unit is read afresh), and so
// does a final odd byte — one U+FFFD together with a lead surrogate just
// before it. Answers whether any replacement happened.
bool decodificar_utf16(std::string_view bytes, bool big_endian, std::string& saida);

// The text's scalar values as UTF-16 code units, two bytes each in the given
// order, appended to `saida`. Never fails; ill-formed UTF-8 in `texto_utf8`
// is read as U+FFFD.
void codificar_utf16(std::string_view texto_utf8, bool big_endian, std::string& saida);

}  // namespace codificacao
