#pragma once
// Two guards every write of a user file passes before it touches the disk:
// writes of one file inside this process run one after the other, and a file
// is written at most 10 times in any 10 s, so a page that repeats a save in a
// loop cannot rewrite a file endlessly.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "escrita/erro.hpp"
#include "escrita/estado.hpp"

namespace escrita {

inline constexpr std::chrono::seconds ESPERA_PELA_GRAVACAO_ANTERIOR{10};
inline constexpr std::size_t GRAVACOES_NO_TETO = 10;
inline constexpr std::chrono::seconds JANELA_DO_TETO{10};

// The key under which the guards, the claims and the unlocks compare paths:
// names compared one by one, repeated and trailing "/" and "." ignored.
std::string chave_de_caminho(std::string_view caminho);

// Held for the whole of one write; released on every way out.
class TravaDeGravacao {
 public:
  TravaDeGravacao(EstadoEscrita& e, std::string chave) : e_(&e), chave_(std::move(chave)) {}
  TravaDeGravacao(TravaDeGravacao&& o) noexcept : e_(std::exchange(o.e_, nullptr)), chave_(std::move(o.chave_)) {}
  TravaDeGravacao& operator=(TravaDeGravacao&&) = delete;
  ~TravaDeGravacao();

 private:
  EstadoEscrita* e_;
  std::string chave_;
};

// Waits at most 10 s for an earlier write of the same file to end.
std::variant<TravaDeGravacao, ErroEscrita> travar_gravacao(EstadoEscrita& e, const std::string& caminho,
                                                           std::chrono::milliseconds espera = ESPERA_PELA_GRAVACAO_ANTERIOR);

using Instante = std::chrono::steady_clock::time_point;
using MapaDoTeto = std::map<std::string, std::deque<Instante>>;

// Under the caller's lock of `teto`: nothing when the write may go on (it is
// then recorded), else the seconds to wait, at least 1.
std::optional<std::uint32_t> conferir_teto(MapaDoTeto& teto, const std::string& caminho, Instante agora);

// The check on the state's own map, the way a write uses it; `limite` when refused.
std::optional<ErroEscrita> passar_pelo_teto(EstadoEscrita& e, const std::string& caminho);

// A write that failed after its check does not count.
void devolver_teto(EstadoEscrita& e, const std::string& caminho);

}  // namespace escrita
