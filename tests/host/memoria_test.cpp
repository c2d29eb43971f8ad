#include "platform/memoria.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZADO = true;
#else
constexpr bool SANITIZADO = false;
#endif

long residente_kib() {
  std::ifstream f("/proc/self/statm");
  long total = 0, residente = 0;
  f >> total >> residente;
  return residente * (sysconf(_SC_PAGESIZE) / 1024);
}

void* tocado(std::size_t n) {
  void* p = std::malloc(n);
  std::memset(p, 0x5a, n);
  // Kept from the compiler, which may otherwise drop a block nothing reads.
  asm volatile("" : : "r"(p) : "memory");
  return p;
}

// What these calls give back is the allocator's: under the sanitizer,
// another allocator serves every block and neither has anything to do.
TEST(Memoria, TheFreePagesBelowABlockStillHeldGoBack) {
  if (SANITIZADO) GTEST_SKIP() << "the sanitizer's allocator";
  platform::mapear_blocos_grandes();
  std::vector<void*> blocos;
  for (int i = 0; i < 4096; ++i) blocos.push_back(tocado(4096));
  // A block still held after them keeps the freed ones from being the heap's
  // end, which the allocator gives back by itself.
  void* fim = tocado(64);
  for (void* b : blocos) std::free(b);
  const long antes = residente_kib();
  platform::devolver_memoria_livre();
  EXPECT_LT(residente_kib(), antes - 8 * 1024);
  std::free(fim);
}

TEST(Memoria, ABlockOfAMebibyteIsMappedOnItsOwnEvenAfterALargerOneWasFreed) {
  if (SANITIZADO) GTEST_SKIP() << "the sanitizer's allocator";
  platform::mapear_blocos_grandes();
  // Left to itself, the allocator raises the size it maps on its own to the
  // largest block freed, and keeps the next ones of up to that size.
  std::free(tocado(16 << 20));
  const auto antes = mallinfo2().hblkhd;
  void* p = tocado(2 << 20);
  EXPECT_GE(mallinfo2().hblkhd, antes + (2u << 20));
  std::free(p);
  EXPECT_EQ(mallinfo2().hblkhd, antes);
}

}  // namespace
