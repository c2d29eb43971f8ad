#pragma once
// Whether the desktop asks for dark windows, from what it says in its
// several places. Free of toolkit headers: the GTK side reads the places,
// this decides.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

// The page hears the desktop's colour scheme under this event, at every new
// document and at every change: {"escuro": true or false}.
inline constexpr std::string_view EVENTO_DO_ESQUEMA = "vitral://esquema-de-cores";

struct SinaisDoEsquema {
  // GTK_THEME, "Name" or "Name:variant": for this process it replaces the
  // theme setting and its dark preference.
  std::optional<std::string> tema_do_ambiente;
  std::string tema;              // GtkSettings' gtk-theme-name
  bool prefere_escuro = false;   // GtkSettings' gtk-application-prefer-dark-theme
  // The settings portal's org.freedesktop.appearance color-scheme: 0 no
  // preference, 1 prefers dark, 2 prefers light; none where no portal
  // answered.
  std::optional<std::uint32_t> portal;
};

// A theme named as a dark one: a "dark" part after its name ("Adwaita-dark",
// "Arc-Dark", "Mint-Y-Dark-Aqua").
bool tema_escuro(std::string_view nome);

// Dark when the desktop says dark anywhere: the menus and dialogs GTK draws
// for this process follow its theme, and a page left light beside them, or
// beside the rest of a desktop that prefers dark, is the fault to avoid.
bool esquema_escuro(const SinaisDoEsquema& s);

}  // namespace framework
