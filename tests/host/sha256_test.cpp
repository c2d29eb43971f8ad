#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "alcance/sha256.hpp"

namespace {

// The standard's own examples, and the lengths where the padding changes
// shape: a tail that leaves room for the length in its block (55 bytes),
// one that does not (56 to 63), and whole blocks.
TEST(Sha256, KnownDigestsAndEveryPaddingShapeAgreeWithThePortableCode) {
  EXPECT_EQ(alcance::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(alcance::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(alcance::sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(alcance::sha256_hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

  std::mt19937 gerador(41);
  std::string bytes(200 + 3 * 64 * 1024, '\0');
  for (char& c : bytes) c = static_cast<char>(gerador());
  std::vector<std::size_t> tamanhos;
  for (std::size_t n = 0; n <= 200; ++n) tamanhos.push_back(n);
  tamanhos.insert(tamanhos.end(), {1023, 1024, 1025, 64 * 1024, 3 * 64 * 1024 + 7});
  for (std::size_t n : tamanhos) {
    // An unaligned start as well: a file's bytes sit anywhere in memory.
    for (std::size_t inicio : {0, 3}) {
      const std::string_view v = std::string_view(bytes).substr(inicio, n);
      EXPECT_EQ(alcance::sha256_hex(v), alcance::sha256_hex_portavel(v)) << n << " bytes from " << inicio;
    }
  }
}

}  // namespace
