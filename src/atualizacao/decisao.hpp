#pragma once
// The check's rules as plain functions of what it read: whether a check runs
// now, and what a found version leads to.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace atualizacao {

// At most one scheduled check a day, counted in whole seconds.
inline constexpr std::uint64_t INTERVALO_DIARIO_S = 86'399;

// Whether a check starts: a manual one always; a scheduled one only while
// checking is on and when no check is recorded, the recorded time lies ahead
// of now (the clock was set back) or more than a day has passed since it.
bool verificacao_devida(bool manual, bool verificar, std::optional<std::uint64_t> ultima, std::uint64_t agora);

struct Novidade {
  bool baixar = false;   // download now, to install at exit
  bool anunciar = false; // raise the "available" notice and record it
};

// Whether a found version `v` takes the place of the version `guardada`
// held for the exit: only a later one does, so a replayed older feed, signed
// as it was, cannot take an update back.
bool substitui_a_guardada(const std::optional<std::string>& guardada, std::string_view v);

// What a newer version `v` leads to. A download needs checking and automatic
// installation on and a copy that can install; otherwise a scheduled check
// with notices on announces a version once, across runs.
Novidade decidir_novidade(bool manual, bool verificar, bool instalar, bool avisar, bool pode_instalar,
                          const std::optional<std::string>& ultima_anunciada, std::string_view v);

}  // namespace atualizacao
