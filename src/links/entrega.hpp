#pragma once
// Handing a file to the desktop's default app for its type. Starting another
// program is the one thing here with effects outside the viewer, so a path
// passes three gates first: it was reached legitimately (the link rule, or
// the fence for the current file), its extension is on a fixed list of
// documents, images, media, fonts and archives (no program, script or
// shortcut), and it can be named to another program as it is.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "links/textos.hpp"
#include "platform/entregar.hpp"

namespace links {

extern const std::array<std::string_view, 81> LISTA_ENTREGAVEL;

// Nothing when accepted, else the refusal text.
std::optional<std::string> tipo_entregavel(const std::string& caminho);

// The path to give another program, or nothing (each caller words its own
// refusal). Only an absolute path: a relative one means something else in
// another program's working folder, and could pass for an option.
std::optional<std::string> caminho_entregavel(std::string_view caminho);

// Done once the app was started; else the refusal or the desktop's text.
platform::Feito entregar_ao_sistema(const std::string& caminho, platform::Entregador& desktop);

// The desktop registered with the application (the system's, or a test's).
// Registered at start: its absence is a programming fault and aborts.
platform::Entregador& desktop_de(const framework::App& app);

}  // namespace links
