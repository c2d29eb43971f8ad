// The timer scale a test may ask for: read only under automation, and only a
// factor in (0, 1]; anything else leaves every timer at its own period.
#include <gtest/gtest.h>

#include <chrono>

#include "framework/relogios.hpp"

namespace {

using namespace std::chrono_literals;
using framework::escala_dos_relogios;
using framework::escalar;

TEST(Relogios, WithoutAutomationTheVariableHasNoEffect) {
  for (const char* valor : {"0.1", "0.5", "1", "0.001"}) EXPECT_EQ(escala_dos_relogios(false, valor), 1.0) << valor;
  EXPECT_EQ(escala_dos_relogios(false, nullptr), 1.0);
}

TEST(Relogios, UnderAutomationAFactorInTheRangeIsTaken) {
  EXPECT_EQ(escala_dos_relogios(true, "0.1"), 0.1);
  EXPECT_EQ(escala_dos_relogios(true, "1"), 1.0);
  EXPECT_EQ(escala_dos_relogios(true, "0.25"), 0.25);
}

TEST(Relogios, UnderAutomationAnythingElseLeavesTheTimersAlone) {
  EXPECT_EQ(escala_dos_relogios(true, nullptr), 1.0);
  // Lengthening, zero, negative, a locale's comma, trailing text, not a number.
  for (const char* valor : {"", "2", "0", "-0.5", "0,1", "0.1s", " 0.1", "nan", "inf", "abc"})
    EXPECT_EQ(escala_dos_relogios(true, valor), 1.0) << '"' << valor << '"';
}

TEST(Relogios, APeriodShrinksByTheFactorAndNeverToZero) {
  EXPECT_EQ(escalar(3000ms, 1.0), 3000ms);
  EXPECT_EQ(escalar(3000ms, 0.1), 300ms);
  EXPECT_EQ(escalar(1500ms, 0.25), 375ms);
  EXPECT_EQ(escalar(3000ms, 0.0001), 1ms);
}

}  // namespace
