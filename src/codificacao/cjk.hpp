#pragma once
// The multi-byte legacy encodings of the Encoding Standard. Each decoder
// appends UTF-8 to `saida`, replaces what it cannot decode by U+FFFD exactly
// where the standard's decoder reports an error, and answers whether it did.
// Each encoder appends the encoding's bytes for the whole text and answers the
// first scalar value it has no bytes for (its output is then incomplete), or
// nothing when the text was written whole.
#include <optional>
#include <string>
#include <string_view>

namespace codificacao {

bool decodificar_shift_jis(std::string_view bytes, std::string& saida);
std::optional<char32_t> codificar_shift_jis(std::string_view texto_utf8, std::string& saida);

bool decodificar_euc_jp(std::string_view bytes, std::string& saida);
std::optional<char32_t> codificar_euc_jp(std::string_view texto_utf8, std::string& saida);

bool decodificar_iso_2022_jp(std::string_view bytes, std::string& saida);
std::optional<char32_t> codificar_iso_2022_jp(std::string_view texto_utf8, std::string& saida);

bool decodificar_euc_kr(std::string_view bytes, std::string& saida);
std::optional<char32_t> codificar_euc_kr(std::string_view texto_utf8, std::string& saida);

// GBK and gb18030 share the decoder; the GBK encoder writes 0x80 for the euro
// sign and has no four-byte sequences.
bool decodificar_gb18030(std::string_view bytes, std::string& saida);
std::optional<char32_t> codificar_gb18030(std::string_view texto_utf8, bool gbk, std::string& saida);

bool decodificar_big5(std::string_view bytes, std::string& saida);
std::optional<char32_t> codificar_big5(std::string_view texto_utf8, std::string& saida);

}  // namespace codificacao
