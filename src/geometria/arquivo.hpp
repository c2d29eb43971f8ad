#pragma once
// window-state.json: the saved geometry of every window label, read afresh at
// each restore, close request and exit, and written whole.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "geometria/tipos.hpp"
#include "platform/resultado.hpp"

namespace geometria {

inline constexpr std::string_view ARQUIVO_DE_ESTADO = "window-state.json";

// Window label → its saved record.
using Mapa = std::map<std::string, Geometria>;

// The map in a file's text; nothing when any part of it is not as written by
// `texto_do_mapa` allows (x, y, largura, altura and maximizada required,
// tela_cheia and fator optional, other keys ignored, no key twice).
std::optional<Mapa> ler_mapa(std::string_view texto);

// Two-space indented JSON, each entry's fields in the record's order.
std::string texto_do_mapa(const Mapa& mapa);

// The saved map; empty when the data folder or the file is missing or cannot
// be read, and empty, with the file set aside first, when its content is not
// usable.
Mapa carregar_estado();

// Writes the whole map atomically. Answers the failure's text; callers only
// ever ignore it, and nothing is logged.
platform::Feito gravar_estado(const Mapa& mapa);

}  // namespace geometria
