#pragma once
// The arithmetic of window geometry, free of windows and clocks. All
// rectangles are physical pixels unless a name says logical.
#include <cstddef>
#include <optional>
#include <vector>

#include "geometria/tipos.hpp"

namespace geometria {

// The size a restored or saved window falls back to when its rectangle covers
// nearly all of a work area (logical pixels), and the smallest content size a
// restored document window gets.
inline constexpr double LARGURA_PADRAO = 1100, ALTURA_PADRAO = 760;
inline constexpr double LARGURA_MINIMA = 480, ALTURA_MINIMA = 400;

// A monitor as the fitting sees it: its work area (physical) and its scale.
struct AreaDeTrabalho {
  Retangulo area;
  double fator = 1;
};

// The index of the rectangle that overlaps `r` most (the later one on a tie),
// or none when no overlap is positive.
std::optional<std::size_t> maior_sobreposicao(const Retangulo& r, const std::vector<Retangulo>& lista);

// Each monitor's work area and whole area in physical pixels, in list order.
std::vector<Retangulo> areas_uteis(const std::vector<framework::Monitor>& monitores);
std::vector<Retangulo> limites_fisicos(const std::vector<framework::Monitor>& monitores);
std::vector<AreaDeTrabalho> areas_de_trabalho(const std::vector<framework::Monitor>& monitores);

// A maximised or full-screen window whose normal rectangle is nearly the
// whole work area would un-maximise into the same size: when `r` is at least
// 90 % of `area` in both directions it becomes the default size at `fator`,
// centred in `area`; otherwise it is kept.
Retangulo regra_90(const Retangulo& r, const Retangulo& area, double fator);

// Whether a saved rectangle still shows on a monitor: it must overlap the
// monitor's bounds by more than 120 x 40 logical pixels at its saved scale.
bool aparece_no_monitor(const Geometria& salva, const Retangulo& limites);

// The frame the window manager draws around the content, logical pixels.
struct Moldura {
  double largura = 0, altura = 0;
};

struct Encaixe {
  Retangulo retangulo;  // content position and size on the chosen monitor
  double fator = 1;     // the chosen monitor's scale
  Retangulo externo_antes, externo_depois;  // with the frame, for the log
};

// Fits `r` (at scale `f`) into the work area that overlaps it most, else into
// `reserva` (the window's current monitor): rescaled to that monitor's scale,
// the default size under the 90 % rule when `com_regra_90`, at least the
// minimum (logical pixels) even when the work area is smaller, at most the
// work area otherwise, and moved inside it. None without any monitor.
std::optional<Encaixe> encaixar_nas_areas(const Retangulo& r, double f, Moldura moldura, double minimo_largura,
                                          double minimo_altura, bool com_regra_90,
                                          const std::vector<AreaDeTrabalho>& areas,
                                          const std::optional<AreaDeTrabalho>& reserva);

// The record to save from a measurement, the window's trace and the entry
// already saved; none when nothing usable was measured.
std::optional<Geometria> escolher_geometria(const Medida& m, const std::optional<Rastro>& rastro,
                                            const std::optional<Geometria>& salva);

// Where a window opens, before fitting: its saved rectangle when a monitor
// still shows it, else its current place with the saved size rescaled to the
// current scale; without a saved entry, where it is.
struct Alvo {
  Retangulo retangulo;
  double fator = 1;
  bool maximizar = false;
  bool tela_cheia = false;
};
Alvo alvo_da_restauracao(const Retangulo& atual, double fator_atual, const std::optional<Geometria>& salva,
                         const std::vector<Retangulo>& limites_dos_monitores);

// A coordinate for the window system: rounded half away from zero and held
// to the signed 32-bit range; not a number gives 0.
double coordenada_inteira(double v);

}  // namespace geometria
