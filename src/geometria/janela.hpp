#pragma once
// Measuring, saving and restoring real windows. Every function here uses the
// window's own queries and so runs on the main thread.
#include <optional>
#include <utility>

#include "framework/app.hpp"
#include "geometria/calculo.hpp"
#include "geometria/tipos.hpp"

namespace geometria {

// The content rectangle (physical) and the scale, or none when the window
// cannot be measured.
std::optional<std::pair<Retangulo, double>> atual(const framework::Janela& j);

std::optional<Medida> medir(const framework::Janela& j);

// On every move or resize: updates the window's trace.
void anotar(const framework::App& app, const framework::Janela& j);

// The record to save for the window, given its saved entry; none when it
// cannot be measured or nothing usable was measured. Logs the choice.
std::optional<Geometria> registrar(const framework::App& app, const framework::Janela& j,
                                   const std::optional<Geometria>& salva);

// Places a window that is still hidden where its saved record says, fitted
// onto a monitor that shows it, resets its trace, and maximises it when it was
// saved so. Answers what to apply once the window is visible.
Exibicao restaurar(framework::App& app, framework::Janela& j);

// After showing a restored window: maximise it again (the window manager may
// drop a maximise asked for while hidden) or make it full screen.
void aplicar_exibicao(framework::Janela& j, Exibicao e);

// Fits `r` (physical, at scale `f`) onto the monitor that shows most of it,
// with a minimum content size in logical pixels. The fitted rectangle and the
// monitor's scale, or none when no monitor is known. Logs a change.
std::optional<std::pair<Retangulo, double>> encaixar(framework::App& app, const framework::Janela& j, const Retangulo& r,
                                                     double f, double minimo_largura, double minimo_altura,
                                                     bool com_regra_90);

// Moves and sizes the window to `alvo` (physical at scale `f`) when it is
// more than half a pixel away from `atual`.
void aplicar(framework::Janela& j, const Retangulo& atual, const Retangulo& alvo, double f);

}  // namespace geometria
