#pragma once
// Local images of a document, as data addresses: the web view has no access
// to the disk, so the host reads the image (through the link rule) and hands
// the page its bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "alcance/leitura.hpp"

namespace links {

// 10 MiB: a file of exactly this size is answered, one byte more is refused.
inline constexpr std::uint64_t TETO_DE_IMAGEM = 10485760;

// The media type of a lower-cased extension, or nothing outside the table.
std::optional<std::string_view> tipo_de_imagem(std::string_view extensao);

// The last name's text after its last ".", unless that dot begins the name;
// nothing without one.
std::optional<std::string> extensao_da_imagem(std::string_view caminho);

// "data:{media type};base64,{bytes}" of the image a document points at.
std::variant<std::string, alcance::ErroLeitura> ler_imagem(std::string_view base, std::string_view src,
                                                           alcance::RaizesPermitidas& raizes);

}  // namespace links
