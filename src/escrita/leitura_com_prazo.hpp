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
#include <variant>

#include "escrita/erro.hpp"
#include "escrita/identidade.hpp"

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
// mount. Replaceable for tests, which run as root.
using PodeEscrever = std::function<bool(int fd, const char* caminho)>;
bool pode_escrever(int fd, const char* caminho);
void trocar_pode_escrever(PodeEscrever f);  // empty restores the real check
bool pode_escrever_agora(int fd, const char* caminho);

// The read itself on the caller's thread, without a deadline: regular files
// only, opened without following a link and without blocking on a FIFO or
// device.
Leitura ler_agora(const std::string& caminho);

// The read on a detached thread of its own, waited for at most the deadline.
Leitura ler_com_prazo(const std::string& caminho);

// `conflito` with the stamp of a fresh read, that read's refusal, or `nuvem`.
ErroEscrita conflito_do_disco(const std::string& caminho);

// How many abandoned reads are still blocked.
std::uint64_t leituras_presas();

// For tests: the deadline, and a call made on the read's own thread before it
// opens the file (it can block to play a hanging share). Empty restores.
void trocar_prazo(std::chrono::milliseconds prazo);
void trocar_antes_de_ler(std::function<void(const std::string&)> f);

}  // namespace escrita
