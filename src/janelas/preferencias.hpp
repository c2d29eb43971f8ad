#pragma once
// The preferences window: one at most, label "prefs", the same page in its
// preferences mode, opened or brought forward at a category.
#include <optional>
#include <string>
#include <vector>

#include "despacho/comando.hpp"
#include "framework/app.hpp"

namespace janelas {

// Content size and its minimum, in logical pixels.
inline constexpr int LARGURA_DAS_PREFERENCIAS = 760, ALTURA_DAS_PREFERENCIAS = 560;
inline constexpr int LARGURA_MINIMA_DAS_PREFERENCIAS = 660, ALTURA_MINIMA_DAS_PREFERENCIAS = 440;

// The one category the page may ask for by itself: the editor chooser's.
inline constexpr std::string_view CATEGORIA_DOS_ARQUIVOS = "arquivos";

// How the window is built: hidden, titled in the interface language, its
// page at the category when one is given.
framework::ConfigJanela config_das_preferencias(const std::optional<std::string>& categoria);

// Brings the open preferences window forward (unminimised, shown, focused)
// and, with a category, moves its page there; without such a window builds
// one. Window work is handed to the main thread and waited for, so this runs
// on a thread of its own, never the one that delivers menu events.
void abrir_preferencias_na(framework::App& app, const std::optional<std::string>& categoria);
void abrir_preferencias(framework::App& app);

// kl_open_prefs_window and kl_open_manual.
const std::vector<despacho::Comando>& comandos_das_preferencias();

}  // namespace janelas
