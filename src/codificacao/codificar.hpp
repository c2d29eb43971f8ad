#pragma once
// Turning text back into a file's bytes in a given encoding.
#include <string>
#include <string_view>
#include <variant>

#include "codificacao/codificacoes.hpp"

namespace codificacao {

struct ErroDeCodificacao {
  enum class Tipo {
    desconhecida,        // the name is no label of the standard
    nao_suportada,       // "replacement": the standard has no encoder for it
    caractere_sem_mapa,  // a character the encoding cannot represent
    muito_grande,        // the worst-case output size does not fit in memory sizes
  };
  Tipo tipo;
  // caractere_sem_mapa: the first character that has no bytes, as UTF-8.
  std::string caractere;
  // The encoding's canonical name ("windows-1252", also when it was asked for
  // as "latin1"); for desconhecida, the name exactly as it was passed.
  std::string codificacao;
};

using Codificado = std::variant<std::string, ErroDeCodificacao>;

// Encodes the whole text (UTF-8; ill-formed sequences would be read as U+FFFD)
// with the encoding's encoder of the Encoding Standard.
//  - UTF-8: the text's bytes unchanged, after EF BB BF when `com_bom`.
//  - UTF-16LE / UTF-16BE: after FF FE / FE FF when `com_bom`, the text as
//    UTF-16 code units in that byte order (surrogate pairs above U+FFFF).
//  - replacement: refused with nao_suportada.
//  - every other encoding: its encoder, never a byte-order mark whatever
//    `com_bom` says. The first character without bytes ends the work with
//    caractere_sem_mapa; no partial output is answered. Exception to the
//    standard's letter: ISO-2022-JP's refusal of ESC, SO and SI names that
//    character rather than U+FFFD.
Codificado codificar(std::string_view texto_utf8, Codificacao codificacao, bool com_bom = false);

// The same, with the encoding found by label lookup (procurar_rotulo); a name
// that is no label answers desconhecida.
Codificado codificar(std::string_view texto_utf8, std::string_view nome_da_codificacao, bool com_bom = false);

}  // namespace codificacao
