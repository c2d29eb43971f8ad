/*
 * Settles, from its arguments alone, whether a check is due, whether a version displaces the held
 * one and whether it is downloaded or announced.
 */
#include "atualizacao/decisao.hpp"

#include "atualizacao/versao.hpp"

namespace atualizacao {

bool verificacao_devida(bool manual, bool verificar, std::optional<std::uint64_t> ultima, std::uint64_t agora) {
  if (manual) return true;
  if (!verificar) return false;
  if (!ultima || agora < *ultima) return true;
  // Exactly 86,400 seconds is already due. The test above keeps this unsigned subtraction from
  // wrapping.
  return agora - *ultima > INTERVALO_DIARIO_S;
}

bool substitui_a_guardada(const std::optional<std::string>& guardada, std::string_view v) {
  if (!guardada) return true;
  const auto nova = ler_semantica(v);
  const auto velha = ler_semantica(*guardada);
  // An unreadable version does not displace a held one, while an unreadable held one yields.
  if (!nova) return false;
  return !velha || comparar(*nova, *velha) > 0;
}

Novidade decidir_novidade(bool manual, bool verificar, bool instalar, bool avisar, bool pode_instalar,
                          const std::optional<std::string>& ultima_anunciada, std::string_view v) {
  Novidade n;
  n.baixar = verificar && instalar && pode_instalar;
  n.anunciar = !n.baixar && verificar && avisar && !manual && (!ultima_anunciada || *ultima_anunciada != v);
  return n;
}

}  // namespace atualizacao
