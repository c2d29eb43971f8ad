#pragma once
// The encodings of the Encoding Standard and their canonical names.
#include <cstdint>
#include <span>
#include <string_view>

namespace codificacao {

// Every encoding the standard defines, each with its own decoder and (except
// replacement) encoder. ISO-8859-8-I decodes and encodes exactly as ISO-8859-8
// but keeps its own name.
enum class Codificacao : std::uint8_t {
  utf_8,
  ibm866,
  iso_8859_2,
  iso_8859_3,
  iso_8859_4,
  iso_8859_5,
  iso_8859_6,
  iso_8859_7,
  iso_8859_8,
  iso_8859_8_i,
  iso_8859_10,
  iso_8859_13,
  iso_8859_14,
  iso_8859_15,
  iso_8859_16,
  koi8_r,
  koi8_u,
  macintosh,
  windows_874,
  windows_1250,
  windows_1251,
  windows_1252,
  windows_1253,
  windows_1254,
  windows_1255,
  windows_1256,
  windows_1257,
  windows_1258,
  x_mac_cyrillic,
  gbk,
  gb18030,
  big5,
  euc_jp,
  iso_2022_jp,
  shift_jis,
  euc_kr,
  replacement,
  utf_16be,
  utf_16le,
  x_user_defined,
};

// All of them, in the order above.
std::span<const Codificacao> todas_as_codificacoes();

// The name as the standard spells it: "UTF-8", "windows-1252", "Shift_JIS",
// "gb18030", "x-mac-cyrillic" … Every canonical name is also a label of its
// encoding, so procurar_rotulo finds the encoding again from it.
std::string_view nome_canonico(Codificacao codificacao);

// True for the encodings whose bytes 0x80..0xFF each stand for one character
// (or none) through a 128-entry index.
bool de_um_byte(Codificacao codificacao);

}  // namespace codificacao
