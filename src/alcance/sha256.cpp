#include "alcance/sha256.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace alcance {
namespace {

std::string hex_de(const std::array<std::uint32_t, 8>& estado) {
  static constexpr char DIGITOS[] = "0123456789abcdef";
  std::string hex(64, '0');
  for (std::size_t i = 0; i < 64; ++i) hex[i] = DIGITOS[(estado[i / 8] >> (28 - 4 * (i % 8))) & 0xF];
  return hex;
}

#if defined(__x86_64__)

constexpr std::array<std::uint32_t, 8> INICIAL = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

alignas(16) constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

bool tem_instrucoes_sha() {
  static const bool tem = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & (1u << 29));
  }();
  return tem;
}

// Whole 64-byte blocks. The instructions keep the eight words as two
// registers, A B E F and C D G H; each one does two rounds and leaves the
// old A B E F as the new C D G H, so the two registers trade roles twice per
// four rounds.
__attribute__((target("sha,sse4.1,ssse3"))) void comprimir(std::array<std::uint32_t, 8>& estado,
                                                           const unsigned char* p, std::size_t blocos) {
  const __m128i ordem = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);  // big-endian words
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&estado[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&estado[4]));
  dcba = _mm_shuffle_epi32(dcba, 0xB1);                     // words B A D C, low first
  hgfe = _mm_shuffle_epi32(hgfe, 0x1B);                     // H G F E
  __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);            // F E B A
  __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);         // H G D C
  for (; blocos > 0; --blocos, p += 64) {
    const __m128i abef_antes = abef, cdgh_antes = cdgh;
    __m128i w[4];
    for (int g = 0; g < 4; ++g)
      w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), ordem);
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      if (g >= 4) {
        // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four at a time.
        __m128i x = _mm_sha256msg1_epu32(w[g % 4], w[(g + 1) % 4]);
        x = _mm_add_epi32(x, _mm_alignr_epi8(w[(g + 3) % 4], w[(g + 2) % 4], 4));
        w[g % 4] = _mm_sha256msg2_epu32(x, w[(g + 3) % 4]);
      }
      const __m128i wk = _mm_add_epi32(w[g % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(&K[4 * g])));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
    }
    abef = _mm_add_epi32(abef, abef_antes);
    cdgh = _mm_add_epi32(cdgh, cdgh_antes);
  }
  const __m128i abef_ = _mm_shuffle_epi32(abef, 0x1B);      // A B E F, low first
  const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xB1);       // G H C D
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&estado[0]), _mm_blend_epi16(abef_, ghcd, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&estado[4]), _mm_alignr_epi8(ghcd, abef_, 8));
}

std::string sha256_com_instrucoes(std::string_view bytes) {
  std::array<std::uint32_t, 8> estado = INICIAL;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t inteiros = bytes.size() / 64;
  comprimir(estado, p, inteiros);
  // The tail, the 0x80 that ends the message and its length in bits, in one
  // block or two.
  unsigned char fim[128] = {};
  const std::size_t resto = bytes.size() % 64;
  if (resto) std::memcpy(fim, p + inteiros * 64, resto);
  fim[resto] = 0x80;
  const std::size_t n = resto < 56 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) fim[n - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  comprimir(estado, fim, n / 64);
  return hex_de(estado);
}

#endif

}  // namespace

std::string sha256_hex_portavel(std::string_view bytes) {
  GChecksum* c = g_checksum_new(G_CHECKSUM_SHA256);
  // GLib takes a signed length: feed very large buffers in pieces.
  constexpr std::size_t PEDACO = 1u << 30;
  for (std::size_t i = 0; i < bytes.size(); i += PEDACO) {
    const std::size_t n = std::min(PEDACO, bytes.size() - i);
    g_checksum_update(c, reinterpret_cast<const guchar*>(bytes.data() + i), static_cast<gssize>(n));
  }
  std::string hex = g_checksum_get_string(c);
  g_checksum_free(c);
  return hex;
}

std::string sha256_hex(std::string_view bytes) {
#if defined(__x86_64__)
  if (tem_instrucoes_sha()) return sha256_com_instrucoes(bytes);
#endif
  return sha256_hex_portavel(bytes);
}

}  // namespace alcance
