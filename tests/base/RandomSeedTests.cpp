/*
 * Checks single steps of the seed generator and the seeding at start-up, restoring the shared seed
 * afterwards.
 */
#include "base/system/RandomSeed.h"

#include "base/system/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomSeed, StepsLikeTheClassicLinearCongruentialGenerator) {
  EXPECT_EQ(NextRandomSeed(0), 12345u);
  EXPECT_EQ(NextRandomSeed(12345), (12345u * 1103515245u + 12345u) & 0x7FFFFFFFu);
  // Only 31 bits ever come out.
  EXPECT_EQ(NextRandomSeed(0xFFFFFFFFu) >> 31, 0u);
}

TEST(RandomSeed, TheStartUpSeedsFromTheTickCount) {
  const uint32_t saved = RandomSeed();
  const uint32_t before = SystemTickCount();
  InitialiseRandomSeed();
  const uint32_t after = SystemTickCount();
  // XOR with the same number undoes itself, giving back the tick count, which must lie between the
  // two readings.
  const uint32_t tick = RandomSeed() ^ 25392261u;
  EXPECT_GE(tick, before);
  EXPECT_LE(tick, after);
  SetRandomSeed(7);
  EXPECT_EQ(RandomSeed(), 7u);
  SetRandomSeed(saved);
}

}  // namespace
