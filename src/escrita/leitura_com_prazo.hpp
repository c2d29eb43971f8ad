#pragma once
// Reads of a user's file by the writing code. A file on a network share can
// block a read for minutes, so each read runs on a thread of its own that the
// caller waits for at most 10 s; a read that misses its deadline is
// abandoned, and while 4 such reads are still stuck no new one starts.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "escrita/erro.hpp"
#include "escrita/identidade.hpp"
#include "escrita/lugar.hpp"

namespace escrita {

inline constexpr std::chrono::seconds PRAZO_DE_LEITURA{10};
inline constexpr std::uint64_t LEITURAS_PRESAS_NO_MAXIMO = 4;
inline constexpr std::uint64_t TETO_DE_BYTES = 26214400;

struct ArquivoLido {
  std::string bytes;
  std::uint64_t tamanho = 0;
  std::uint64_t ultima_escrita = 0;  // FILETIME
  bool somente_leitura = false;
  IdentidadeLida identidade;
};

// The read gave no answer in time (or was not started: too many stuck).
struct SemResposta {};

using Leitura = std::variant<ArquivoLido, ErroEscrita, SemResposta>;

// The stamp of a read, as a conflict carries it.
double milissegundos(std::uint64_t filetime);
Conflito carimbo(const ArquivoLido& a);

// Whether the user may write the file: no write bit at all is read-only even
// for root, and so is a file the user's ids may not write or a read-only
// mount.
using PodeEscrever = std::function<bool(int fd, const Lugar& lugar)>;
bool pode_escrever(int fd, const Lugar& lugar);

// What a write and its reads depend on that tests must replace (they run as
// root, and cannot hang a share or kill a write half-way otherwise). The
// writing state holds one; every read and write is given it.
struct Ganchos {
  PodeEscrever pode_escrever = escrita::pode_escrever;
  std::chrono::milliseconds prazo = PRAZO_DE_LEITURA;
  // Called on the read's own thread before it opens the file.
  std::function<void(const std::string&)> antes_de_ler;
  // Named points of a write ("criar_temporario", "mudar_dono",
  // "copiar_atributo", "temporario_escrito", "antes_de_renomear",
  // "depois_de_renomear", "backup_feito", "no_lugar_meio"): 0 to go on, or an
  // errno to fail with.
  std::function<int(std::string_view)> ponto;
};

// The read itself on the caller's thread, without a deadline: regular files
// only, opened without following a link and without blocking on a FIFO or
// device.
Leitura ler_agora(const Lugar& lugar, const Ganchos& g);

// The read on a detached thread of its own, waited for at most the deadline.
Leitura ler_com_prazo(const Lugar& lugar, const Ganchos& g);

// `conflito` with the stamp of a fresh read, that read's refusal, or `nuvem`.
ErroEscrita conflito_do_disco(const Lugar& lugar, const Ganchos& g);

// How many abandoned reads are still blocked.
std::uint64_t leituras_presas();

}  // namespace escrita
