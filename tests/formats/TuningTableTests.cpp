/*
 * Checks how a tuning table turns a key number into a frequency from three things that act
 * together: a scale of ratios whose last entry is the period, a key mapping that repeats along the
 * keyboard, and a reference key with its frequency. Each test builds its own table, changes it and
 * reads the result back through NoteToFrequency. The order of calls matters: a scale that differs
 * from the current one replaces the mapping, while an equal one leaves it alone. A key that plays
 * nothing answers -1.
 */
#include "formats/tuning/TuningTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Seven-note just intonation: the "after loading a scale" table.
const TScaleRatios kJustMajor = {9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8, 2.0};

TEST(TuningTable, DefaultIsEqualTemperamentAtA440) {
  const TTuningTable table;
  EXPECT_TRUE(table.IsDefaultScale());
  EXPECT_TRUE(table.IsDefaultMapping());
  EXPECT_EQ(table.Scale(), EqualTemperedScale());
  EXPECT_EQ(table.ReferenceKey(), 69);
  EXPECT_EQ(table.ReferenceFrequency(), 440.0);
  EXPECT_EQ(table.KeyboardMapping(), std::vector<int32_t>{0});
  EXPECT_EQ(table.FirstKey(), 0);
  EXPECT_EQ(table.MappingPeriod(), 1);

  EXPECT_DOUBLE_EQ(table.NoteToFrequency(69), 440.0);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(81), 880.0);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(57), 220.0);
  // Nine equal steps below key 69: 440 * 2^(-9/12). The same number returns below as the reference
  // frequency of key 60 once a scale is loaded.
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(60), 261.6255653005986);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(70), 440.0 * std::pow(2.0, 1.0 / 12.0));
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(0), 440.0 * std::pow(2.0, -69.0 / 12.0));
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(127), 440.0 * std::pow(2.0, 58.0 / 12.0));
}

TEST(TuningTable, KeyFlagsPlayEveryKeyButTheHighest) {
  const TTuningTable table;
  for (int key = 0; key < 127; ++key) {
    EXPECT_TRUE(table.IsKeyPlayed(key)) << key;
  }
  // Key 127 has a frequency in this same default table, so the played flag cannot be derived from
  // NoteToFrequency.
  EXPECT_FALSE(table.IsKeyPlayed(127));
  EXPECT_FALSE(table.IsKeyPlayed(-1));
  EXPECT_FALSE(table.IsKeyPlayed(128));
}

TEST(TuningTable, NewScaleResetsTheMappingToMiddleC) {
  TTuningTable table;
  table.SetScale(kJustMajor);
  EXPECT_FALSE(table.IsDefaultScale());
  EXPECT_FALSE(table.IsDefaultMapping());
  EXPECT_EQ(table.ReferenceKey(), 60);
  EXPECT_EQ(table.ReferenceFrequency(), 261.6255653005986);

  EXPECT_DOUBLE_EQ(table.NoteToFrequency(60), 261.6255653005986);
  // Seven ratios make a period of seven keys, so key 67 is one period above the reference and
  // doubles it.
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(67), 261.6255653005986 * 2.0);
  // Key k plays degree k: key 60 is degree 4 of its period (3/2), so its neighbours sound at
  // their own ratios over 3/2, and the next period begins at key 63.
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(61), 261.6255653005986 * (5.0 / 3) / (3.0 / 2));
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(62), 261.6255653005986 * (15.0 / 8) / (3.0 / 2));
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(63), 261.6255653005986 * 2.0 / (3.0 / 2));
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(59), 261.6255653005986 * (4.0 / 3) / (3.0 / 2));
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(53), 261.6255653005986 / 2.0);
}

TEST(TuningTable, SameScaleAgainKeepsTheMapping) {
  TTuningTable table;
  table.SetScale(kJustMajor);
  table.SetKeyboardMapping(69, 432.0, {0});
  table.SetScale(kJustMajor);
  EXPECT_EQ(table.ReferenceKey(), 69);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(69), 432.0);

  TScaleRatios changed = kJustMajor;
  // One ratio moved from 4/3 to 1.34 is enough to count as a new scale, which drops the mapping to
  // key 69 at 432.
  changed[2] = 1.34;
  table.SetScale(changed);
  EXPECT_EQ(table.ReferenceKey(), 60);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(60), 261.6255653005986);
}

TEST(TuningTable, SetDefaultRestoresEqualTemperament) {
  TTuningTable table;
  table.SetScale(kJustMajor);
  table.SetDefault();
  EXPECT_TRUE(table.IsDefaultScale());
  EXPECT_TRUE(table.IsDefaultMapping());
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(69), 440.0);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(72), 440.0 * std::pow(2.0, 3.0 / 12.0));
}

TEST(TuningTable, MappingWithUnmappedKeys) {
  TTuningTable table;
  table.SetScale(EqualTemperedScale());
  // Two keys per repetition: the first plays the next degree, the second is silent.
  table.SetKeyboardMapping(60, 200.0, {0, -1});
  EXPECT_FALSE(table.IsDefaultMapping());
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(60), 200.0);
  EXPECT_EQ(table.NoteToFrequency(61), -1.0);
  EXPECT_EQ(table.NoteToFrequency(59), -1.0);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(62), 200.0 * std::pow(2.0, 1.0 / 12.0));
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(58), 200.0 * std::pow(2.0, -1.0 / 12.0));
  // 24 keys down at two keys a degree are 12 degrees, one octave: 200 / 2.
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(36), 100.0);

  table.SetKeyboardMapping(60, 200.0, {-1});
  EXPECT_EQ(table.NoteToFrequency(72), -1.0);
}

TEST(TuningTable, OctaveOfAScaleWithoutOctavePeriod) {
  TTuningTable table;
  // A tritave scale: period 3.
  table.SetScale({1.5, 3.0});
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(60), 261.6255653005986);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(61), 261.6255653005986 * 1.5);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(62), 261.6255653005986 * 3.0);
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(58), 261.6255653005986 / 3.0);
  // Three keys down is two periods down and one degree up: 1.5 / 9, which is 1/6.
  EXPECT_DOUBLE_EQ(table.NoteToFrequency(57), 261.6255653005986 / 3.0 / 2.0);
}

TEST(TuningTable, EmptyScaleOrMappingMapsNothing) {
  TTuningTable table;
  // An empty mapping has no length to repeat by, so even the reference key must answer -1.
  table.SetKeyboardMapping(69, 440.0, {});
  EXPECT_EQ(table.NoteToFrequency(69), -1.0);
  table.SetScale({});
  EXPECT_EQ(table.NoteToFrequency(60), -1.0);
}

}  // namespace
