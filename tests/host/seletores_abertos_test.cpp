// One file chooser per window: the place a window holds while its chooser is
// open.
#include "framework/seletores_abertos.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using framework::SeletoresAbertos;

TEST(SeletoresAbertos, AWindowHoldsOnePlaceUntilItIsDropped) {
  SeletoresAbertos s;
  auto main = s.reservar("main");
  ASSERT_TRUE(main);
  EXPECT_FALSE(s.reservar("main"));
  // Another window, and a chooser parented to the focused window, are apart.
  auto w2 = s.reservar("w2");
  EXPECT_TRUE(w2);
  EXPECT_TRUE(s.reservar(""));

  // Moved, the place is still held; dropped once, it is free.
  auto movida = std::move(main);
  EXPECT_FALSE(main);
  EXPECT_FALSE(s.reservar("main"));
  movida = SeletoresAbertos::Vaga();
  EXPECT_TRUE(s.reservar("main"));
  {
    auto de_novo = s.reservar("main");
    EXPECT_TRUE(de_novo);
  }
  EXPECT_TRUE(s.reservar("main"));
  // Assigning over a held place frees it.
  w2 = s.reservar("w3");
  EXPECT_TRUE(s.reservar("w2"));
  EXPECT_FALSE(s.reservar("w3"));
}

TEST(SeletoresAbertos, OfManyAskingAtOnceOneGetsThePlace) {
  SeletoresAbertos s;
  std::atomic<int> dentro{0}, recusadas{0};
  std::atomic<bool> largar{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 40; ++i)
    threads.emplace_back([&] {
      auto v = s.reservar("main");
      if (!v) {
        ++recusadas;
        return;
      }
      ++dentro;
      while (!largar) std::this_thread::yield();
    });
  while (dentro + recusadas < 40) std::this_thread::yield();
  largar = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(dentro, 1);
  EXPECT_EQ(recusadas, 39);
  EXPECT_TRUE(s.reservar("main"));
}

}  // namespace
