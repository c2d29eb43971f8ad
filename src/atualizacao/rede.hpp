#pragma once
// The updater's only network traffic: HTTPS GETs verified against the
// system's certificate store, redirects included, bounded in time and size.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace atualizacao {

struct Limites {
  std::chrono::milliseconds conectar{15'000};
  std::chrono::milliseconds total{0};  // the whole transfer; 0: no bound
  // A transfer slower than this many bytes a second for `lento` is aborted.
  long bytes_por_segundo = 0;
  std::chrono::milliseconds lento{0};
  std::uint64_t teto = 0;  // largest body accepted, declared or received
  // A deadline that grows with the body: `prazo_fixo` plus its announced
  // size (`teto` while none is announced) at `bytes_por_segundo_do_prazo`.
  // 0: no such deadline.
  long bytes_por_segundo_do_prazo = 0;
  std::chrono::milliseconds prazo_fixo{0};
};

inline constexpr std::uint64_t TETO_DO_FEED = 1u << 20;
inline constexpr std::uint64_t TETO_DO_PACOTE = 512u << 20;
inline constexpr Limites LIMITES_DO_FEED{std::chrono::seconds(15), std::chrono::seconds(30), 0,
                                         std::chrono::milliseconds(0), TETO_DO_FEED};
// A trickle just above the speed floor must not hold the updater for days
// (checks and installs wait for it): the package has the time of its size at
// 32 KiB/s, and two minutes more for the connection's start.
inline constexpr Limites LIMITES_DO_PACOTE{std::chrono::seconds(15), std::chrono::milliseconds(0), 16 * 1024,
                                           std::chrono::seconds(60), TETO_DO_PACOTE, 32 * 1024,
                                           std::chrono::seconds(120)};

// The whole transfer's deadline under `l` for a body announced at `anunciado`
// bytes (nothing: not announced); nothing when `l` sets no such deadline.
std::optional<std::chrono::milliseconds> prazo_da_transferencia(const Limites& l,
                                                                 std::optional<std::uint64_t> anunciado);

struct Pedido {
  std::string url;
  std::string accept;
  Limites limites;
  // A PEM file of certificates trusted in addition to the system's.
  std::optional<std::string> ca_extra;
};

struct RespostaHttp {
  long status = 0;
  std::string corpo;
};

// The final answer (after redirects, all of them https), or the failure's
// text. Any status comes back as an answer; the caller judges it.
std::variant<RespostaHttp, std::string> obter(const Pedido& pedido);

// Whether the text is an https address (the scheme in any letter case).
bool eh_https(const std::string& url);

}  // namespace atualizacao
