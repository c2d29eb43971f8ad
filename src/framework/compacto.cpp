/*
 * Packs bytes into blocks of up to 256 KiB that decode independently, and unpacks them while
 * checking lengths and distances against their bounds. Packing hands out block numbers from an
 * atomic counter to the calling thread and its helpers; each block fills its own slot, so the
 * slots join in input order whichever thread finishes first. A match refers back only within its
 * own block, and both directions rely on that. Either direction returns nothing rather than
 * partial output.
 */
#include "framework/compacto.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace framework {

namespace {

constexpr std::size_t BLOCO = 256 * 1024;
constexpr unsigned BITS_DO_INDICE = 14;
constexpr std::size_t MINIMO = 4;
constexpr std::size_t DISTANCIA_MAXIMA = 65535;
// The tail of a block is always literals, so a match check never reads past it.
constexpr std::size_t CAUDA = 8;

uint32_t ler32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void por32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A final byte below 255 ends the run, so an exact multiple still needs one: 255 gives 255, 0 and
// 300 gives 255, 45.
void por_comprimento(std::string& s, std::size_t resto) {
  while (resto >= 255) {
    s.push_back(static_cast<char>(255));
    resto -= 255;
  }
  s.push_back(static_cast<char>(resto));
}

// Keeps the top 14 bits of the wrapped product, so the result stays below the 16384 entries of the
// table.
uint32_t indice(uint32_t v) { return (v * 2654435761u) >> (32 - BITS_DO_INDICE); }

// A comprimento of zero marks the closing run of literals, which has no distance. With 20 literals
// and a match of 6, the token is 0xF2 and one extra byte, 5, follows it for the literal count.
void emitir(std::string& out, const unsigned char* lit, std::size_t nlit, std::size_t distancia,
            std::size_t comprimento) {
  const std::size_t extra = comprimento ? comprimento - MINIMO : 0;
  out.push_back(static_cast<char>((std::min<std::size_t>(nlit, 15) << 4) | std::min<std::size_t>(extra, 15)));
  if (nlit >= 15) por_comprimento(out, nlit - 15);
  out.append(reinterpret_cast<const char*>(lit), nlit);
  if (!comprimento) return;
  out.push_back(static_cast<char>(distancia & 0xFF));
  out.push_back(static_cast<char>(distancia >> 8));
  if (extra >= 15) por_comprimento(out, extra - 15);
}

// Greedy matching over a hash of four bytes; a run of misses widens the step,
// so text that does not repeat costs little.
void empacotar(const unsigned char* in, std::size_t n, std::vector<uint32_t>& tabela, std::string& out) {
  // Entries hold a position plus one, so zero means empty. Clearing also drops the positions of
  // the block packed before with this table.
  std::fill(tabela.begin(), tabela.end(), 0);
  std::size_t ancora = 0;
  std::size_t i = 0;
  std::size_t falhas = 0;
  const std::size_t limite = n > CAUDA + MINIMO ? n - CAUDA : 0;
  while (i < limite) {
    const uint32_t v = ler32(in + i);
    const uint32_t h = indice(v);
    const std::size_t candidato = tabela[h];
    tabela[h] = static_cast<uint32_t>(i + 1);
    if (candidato != 0 && i + 1 - candidato <= DISTANCIA_MAXIMA && ler32(in + candidato - 1) == v) {
      std::size_t origem = candidato - 1;
      std::size_t inicio = i;
      // Growing backwards takes bytes from the pending literals and stops at ancora, since what
      // lies before it is already written. Both ends move together, so the distance stays the
      // same.
      while (inicio > ancora && origem > 0 && in[inicio - 1] == in[origem - 1]) {
        --inicio;
        --origem;
      }
      std::size_t fim = i + MINIMO;
      while (fim < limite && in[fim] == in[origem + (fim - inicio)]) ++fim;
      emitir(out, in + ancora, inicio - ancora, inicio - origem, fim - inicio);
      i = fim;
      ancora = fim;
      falhas = 0;
      // Positions inside the match were skipped; indexing one near its end helps find a repeat
      // that follows.
      if (i >= 2 && i - 2 < limite) tabela[indice(ler32(in + i - 2))] = static_cast<uint32_t>(i - 1);
      continue;
    }
    // The step is 1 for the first 32 misses, 2 for the next 32, and so on until a match resets it.
    i += 1 + (falhas++ >> 5);
  }
  if (ancora < n) emitir(out, in + ancora, n - ancora, 0, 0);
}

std::optional<std::string> compactar_em_blocos(std::string_view dados, unsigned threads) {
  const std::size_t nblocos = (dados.size() + BLOCO - 1) / BLOCO;
  std::vector<std::string> partes(nblocos);
  std::atomic<std::size_t> proximo{0};
  std::atomic<bool> falhou{false};
  auto trabalhar = [&] {
    // An exception must not leave a helper thread.
    try {
      std::vector<uint32_t> tabela(std::size_t{1} << BITS_DO_INDICE);
      for (std::size_t b; !falhou && (b = proximo.fetch_add(1)) < nblocos;) {
        const std::size_t ini = b * BLOCO;
        const std::size_t tam = std::min(BLOCO, dados.size() - ini);
        std::string& p = partes[b];
        p.reserve(tam / 2 + 64);
        empacotar(reinterpret_cast<const unsigned char*>(dados.data()) + ini, tam, tabela, p);
      }
    } catch (const std::bad_alloc&) {
      falhou = true;
    }
  };
  if (threads == 0) threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  // The calling thread packs too, so it counts as one worker: 5 blocks with a limit of 8 start 4
  // helpers.
  const std::size_t extras = std::min<std::size_t>(threads, nblocos) > 1 ? std::min<std::size_t>(threads, nblocos) - 1 : 0;
  std::vector<std::thread> ajudantes;
  ajudantes.reserve(extras);
  try {
    for (std::size_t k = 0; k < extras; ++k) ajudantes.emplace_back(trabalhar);
  } catch (const std::system_error&) {
    // No thread to spare: this one packs what is left.
  }
  trabalhar();
  // The helpers hold references to this function's locals, and partes and falhou are final only
  // once they have ended.
  for (auto& t : ajudantes) t.join();
  if (falhou) return std::nullopt;

  // Counts the 8-byte headers as well, so empty input gives 8 against 0 and is refused below.
  std::size_t total = 8;
  for (const auto& p : partes) total += 8 + p.size();
  // Not worth the page's decoding when it saves less than a tenth.
  if (total > dados.size() - dados.size() / 10) return std::nullopt;
  std::string out;
  out.reserve(total);
  por32(out, static_cast<uint32_t>(dados.size()));
  por32(out, static_cast<uint32_t>(nblocos));
  for (std::size_t b = 0; b < nblocos; ++b) {
    por32(out, static_cast<uint32_t>(std::min(BLOCO, dados.size() - b * BLOCO)));
    por32(out, static_cast<uint32_t>(partes[b].size()));
    out += partes[b];
  }
  return out;
}

}  // namespace

// Out of memory anywhere in the packing only means the answer travels as it
// is: the helpers catch their own, and they are all joined before the
// calling thread's last allocation.
std::optional<std::string> compactar(std::string_view dados, unsigned threads) {
  if (dados.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  try {
    return compactar_em_blocos(dados, threads);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::string> descompactar(std::string_view pacote) {
  const auto* in = reinterpret_cast<const unsigned char*>(pacote.data());
  std::size_t p = 0;
  auto u32 = [&](uint32_t& v) {
    if (pacote.size() - p < 4) return false;
    v = ler32(in + p);
    p += 4;
    return true;
  };
  uint32_t total = 0, nblocos = 0;
  if (!u32(total) || !u32(nblocos)) return std::nullopt;
  std::string out;
  // The declared total comes from the packet, so the reservation is also bounded by the packet's
  // size.
  out.reserve(std::min<std::size_t>(total, pacote.size() * 256));
  for (uint32_t b = 0; b < nblocos; ++b) {
    uint32_t bruto = 0, empacotado = 0;
    if (!u32(bruto) || !u32(empacotado) || pacote.size() - p < empacotado) return std::nullopt;
    const std::size_t fim = p + empacotado;
    const std::size_t inicio_do_bloco = out.size();
    if (bruto > total - std::min<std::size_t>(total, inicio_do_bloco)) return std::nullopt;
    const std::size_t fim_do_bloco = inicio_do_bloco + bruto;
    auto comprimento = [&](std::size_t& n) {
      for (;;) {
        if (p >= fim) return false;
        const unsigned char x = in[p++];
        n += x;
        if (x != 255) return true;
      }
    };
    while (p < fim) {
      const unsigned char token = in[p++];
      std::size_t nlit = token >> 4;
      if (nlit == 15 && !comprimento(nlit)) return std::nullopt;
      // Both limits are tested by subtraction, which cannot wrap because p never passes fim and
      // out never passes fim_do_bloco.
      if (fim - p < nlit || fim_do_bloco - out.size() < nlit) return std::nullopt;
      out.append(reinterpret_cast<const char*>(in + p), nlit);
      p += nlit;
      if (p == fim) break;
      if (fim - p < 2) return std::nullopt;
      const std::size_t distancia = in[p] | (std::size_t{in[p + 1]} << 8);
      p += 2;
      std::size_t n = (token & 15u) + MINIMO;
      if ((token & 15u) == 15 && !comprimento(n)) return std::nullopt;
      if (distancia == 0 || distancia > out.size() - inicio_do_bloco || fim_do_bloco - out.size() < n)
        return std::nullopt;
      // One byte at a time, since n may exceed the distance: a distance of 1 repeats the last byte
      // n times.
      for (std::size_t k = 0; k < n; ++k) out.push_back(out[out.size() - distancia]);
    }
    if (out.size() != fim_do_bloco) return std::nullopt;
  }
  if (p != pacote.size() || out.size() != total) return std::nullopt;
  return out;
}

}  // namespace framework
