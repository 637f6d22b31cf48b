// The per-tick effect arithmetic shared by note columns and phrase players: slide steps by
// engine version and ticks per line, the arpeggio's index, and the three oscillators' depth,
// speed, phase and swing.

#include "player/voices/ColumnEffectSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Feeds the step functions one tick at a time and compares their results with figures worked out
// by hand. Depth, speed, phase and arpeggio index live in the caller's variables and carry the
// memory from one call to the next. An oscillator call first takes over the parameter's nibbles,
// then reads the sine at the current phase, then moves the phase on, so the number and order of
// calls decide the result. The sine spans 224 entries and starts downwards, which puts its trough
// at entry 56.
TEST(ColumnEffectStepsTest, TheSineStartsAtZeroFallsFirstAndPeaksAtOneSixtyEight) {
  EXPECT_NEAR(EffectSineTableValue(0), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(EffectSineTableValue(56), -1.0);
  EXPECT_DOUBLE_EQ(EffectSineTableValue(168), 1.0);
  EXPECT_LT(EffectSineTableValue(1), 0.0);
  EXPECT_DOUBLE_EQ(EffectSineTableValue(224 + 168), 1.0);
}

TEST(ColumnEffectStepsTest, SlidesSpreadALineOverTheTicksAfterANoteOrOverAllWithout) {
  struct TCase {
    int mTicksPerLine;
    bool mNoNote;
    int mTick;
    float mExpectedPerUnit;  // the step of amount 1 (column) in 1/16 units
  };
  // With a note, tick 0 gives nothing and the other ticks share the line: at 6 ticks per line each
  // moves 1/5 instead of 1/6. A line of one tick has no later tick to use, so its single tick
  // carries the whole step even with a note.
  const TCase cases[] = {
      {6, false, 0, 0.0f},         {6, false, 1, 1.0f / 5.0f}, {6, false, 5, 1.0f / 5.0f},
      {6, true, 0, 1.0f / 6.0f},   {6, true, 5, 1.0f / 6.0f},  {1, false, 0, 1.0f},
      {1, true, 0, 1.0f},          {2, false, 0, 0.0f},        {2, false, 1, 1.0f},
      {12, false, 11, 1.0f / 11.0f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "TPL " << c.mTicksPerLine << " no-note " << c.mNoNote << " tick " << c.mTick);
    // Amount 4 is worth 4/16 = 0.25 over a line, so tick 1 of 6 after a note gives 0.25 / 5 =
    // 0.05.
    EXPECT_NEAR(VolumeSlideStep(4, false, c.mTick, c.mNoNote, c.mTicksPerLine, 4), 4 * 0.0625f * c.mExpectedPerUnit,
                1e-6f);
    EXPECT_NEAR(VolumeSlideStep(4, true, c.mTick, c.mNoNote, c.mTicksPerLine, 6), -4 * 0.0625f * c.mExpectedPerUnit,
                1e-6f);
    EXPECT_NEAR(EffectVolumeSlideStep(0x40, false, c.mTick, c.mNoNote, c.mTicksPerLine, 5),
                0x40 / 256.0f * c.mExpectedPerUnit, 1e-6f);
  }
  // A whole line moves amount/16 and value/256, note or not.
  for (const bool noNote : {false, true}) {
    float column = 0.0f;
    float effect = 0.0f;
    // After a note five ticks of 0.5 / 5 add up, without one six ticks of 0.5 / 6.
    for (int tick = 0; tick < 6; ++tick) {
      column += VolumeSlideStep(8, false, tick, noNote, 6, 4);
      effect += EffectVolumeSlideStep(0x80, true, tick, noNote, 6, 4);
    }
    EXPECT_NEAR(column, 0.5f, 1e-6f);
    EXPECT_NEAR(effect, -0.5f, 1e-6f);
  }
  EXPECT_EQ(VolumeSlideStep(0, false, 3, true, 6, 6), 0.0f);
  EXPECT_EQ(EffectVolumeSlideStep(0, true, 3, true, 6, 6), 0.0f);
}

TEST(ColumnEffectStepsTest, BelowVersionFourSlidesUseTheOldPerCallSteps) {
  for (const int ticksPerLine : {1, 6, 12}) {
    for (int tick = 0; tick < ticksPerLine; ++tick) {
      // The column step is the float 0.0039062 (not 1/256), on every call, whatever the tick.
      EXPECT_EQ(VolumeSlideStep(4, false, tick, false, ticksPerLine, 3), 4.0f * 0.0039062f);
      // Exact equality is meant: 4 × 0.0039062 = 0.0156248 lies so close to 4/256 = 0.015625 that
      // a tolerance of 1e-6 would accept either.
      EXPECT_EQ(VolumeSlideStep(4, true, tick, true, ticksPerLine, 1), -4.0f * 0.0039062f);
      // 0x33 / 255 is 0.2, spread over the ticks including the first: at 6 ticks per line each
      // call gives 0.0333.
      EXPECT_NEAR(EffectVolumeSlideStep(0x33, false, tick, false, ticksPerLine, 3), 0x33 / 255.0f / ticksPerLine,
                  1e-7f);
    }
  }
  EXPECT_NE(4.0f * 0.0039062f, 4.0f / 256.0f);
}

TEST(ColumnEffectStepsTest, TheArpeggioHoldsTwoTicksAboveEightTicksPerLineAndOneBelow) {
  struct TCase {
    int mTicksPerLine;
    int mVersion;
    std::vector<int> mOffsets;
  };
  // 0x37 gives the offsets 0, 3 and 7 in turn. At 12 ticks per line the offset changes on odd
  // ticks, so tick 0 stands alone and ticks 1 and 2 share the 3.
  const TCase cases[] = {
      {12, 4, {0, 3, 3, 7, 7, 0, 0, 3, 3, 7, 7, 0}},
      {6, 4, {0, 3, 7, 0, 3, 7}},
      {8, 6, {0, 3, 7, 0, 3, 7, 0, 3}},
      // The old engine advances on every call.
      {12, 3, {0, 3, 7, 0, 3, 7, 0, 3, 7, 0, 3, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "TPL " << c.mTicksPerLine << " version " << c.mVersion);
    // Kept across the ticks of a line; it picks one of three offsets, hence the bounds 0 to 2.
    int index = 0;
    std::vector<int> offsets;
    for (int tick = 0; tick < c.mTicksPerLine; ++tick) {
      offsets.push_back(ArpeggioStep(0x37, tick, c.mTicksPerLine, c.mVersion, index));
      EXPECT_GE(index, 0);
      EXPECT_LE(index, 2);
    }
    EXPECT_EQ(offsets, c.mOffsets);
  }
}

TEST(ColumnEffectStepsTest, VibratoTakesNonZeroNibblesAndSwingsDepthOverEight) {
  int depth = 0;
  int speed = 0;
  double phase = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  // Speed 3 × 4 at TPL 6 (rate 1): one full cycle takes 224 / 12 calls.
  for (int call = 0; call < 50; ++call) {
    // Starting at phase 0, call 14 reads 14 × 12 = 168, the peak, and call 42 reads 504 - 448 =
    // 56, the trough. Both extremes are hit exactly, but a loop of 42 calls or fewer would miss
    // the trough.
    const double offset = VibratoStep(0x4F, 6, 4, depth, speed, phase);
    lowest = std::min(lowest, offset);
    highest = std::max(highest, offset);
    EXPECT_GE(phase, 0.0);
    EXPECT_LT(phase, 224.0);
  }
  EXPECT_EQ(depth, 15);
  EXPECT_EQ(speed, 12);
  EXPECT_NEAR(lowest, -1.875, 1e-9);
  EXPECT_NEAR(highest, 1.875, 1e-9);

  // 0V00 keeps speed and depth and goes on from the phase.
  const double before = phase;
  const double offset = VibratoStep(0x00, 6, 4, depth, speed, phase);
  EXPECT_EQ(depth, 15);
  EXPECT_EQ(speed, 12);
  // The offset belongs to the phase before the call, cut to a whole table entry.
  EXPECT_DOUBLE_EQ(offset, 15 * EffectSineTableValue(static_cast<int>(before)) * 0.125);
  EXPECT_DOUBLE_EQ(phase, std::fmod(before + 12.0, 224.0));
  // Only the given nibble changes.
  VibratoStep(0x03, 6, 4, depth, speed, phase);
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(speed, 12);
  VibratoStep(0x20, 6, 4, depth, speed, phase);
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(speed, 6);
}

TEST(ColumnEffectStepsTest, OscillatorPhasesFollowTheTicksPerLineFromVersionFour) {
  struct TCase {
    int mTicksPerLine;
    int mVersion;
    double mVibratoAdvance;
    double mTremoloAdvance;
  };
  // Speed 3 × 2 = 6: the phase moves 6 × 6 / TPL per call (the vibrato by 6 below version 4).
  const TCase cases[] = {{12, 4, 3.0, 3.0}, {12, 3, 6.0, 3.0}, {3, 6, 12.0, 12.0}, {6, 1, 6.0, 6.0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "TPL " << c.mTicksPerLine << " version " << c.mVersion);
    int depth = 0;
    int speed = 0;
    // Close to the end of the cycle, so that a step can wrap: an advance of 6 ends at 2 and one of
    // 12 at 8, while 3 stops at 223.
    double vibrato = 220.0;
    VibratoStep(0x21, c.mTicksPerLine, c.mVersion, depth, speed, vibrato);
    EXPECT_DOUBLE_EQ(vibrato, std::fmod(220.0 + c.mVibratoAdvance, 224.0));
    double tremolo = 10.0;
    TremoloStep(0x21, c.mTicksPerLine, 1.0f, depth, speed, tremolo);
    EXPECT_DOUBLE_EQ(tremolo, 10.0 + c.mTremoloAdvance);
    double pan = 10.0;
    AutoPanStep(0x21, c.mTicksPerLine, 0.5f, depth, speed, pan);
    EXPECT_DOUBLE_EQ(pan, 10.0 + c.mTremoloAdvance);
  }
}

TEST(ColumnEffectStepsTest, TremoloSwingsTheVolumeBetweenSilenceAndTheNoteVolumeFromPhaseOneSixtyEight) {
  int depth = 0;
  int speed = 0;
  // A new voice starts the tremolo where the sine is +1: the note volume is kept at first.
  double phase = 168.0;
  const float volume = 0.8f;
  // The offset is sine × depth/15 × half the volume, less half the volume: 0.4 - 0.4 = 0 at the
  // peak.
  EXPECT_NEAR(TremoloStep(0x8F, 6, volume, depth, speed, phase), 0.0f, 1e-6f);
  float lowest = 0.0f;
  float highest = -1.0f;
  for (int call = 0; call < 60; ++call) {
    // 0x00 keeps depth 15 and speed 24. The 14th call of the loop reads entry 56 and gives -0.4 -
    // 0.4 = -0.8.
    const float offset = TremoloStep(0x00, 6, volume, depth, speed, phase);
    lowest = std::min(lowest, offset);
    highest = std::max(highest, offset);
  }
  EXPECT_NEAR(lowest, -volume, 1e-6f);
  EXPECT_NEAR(highest, 0.0f, 1e-6f);
  // A smaller depth swings around half the volume.
  depth = 0;
  phase = 56.0;
  EXPECT_NEAR(TremoloStep(0x85, 6, volume, depth, speed, phase), 5.0f / 15.0f * 0.4f * -1.0f - 0.4f, 1e-6f);
}

TEST(ColumnEffectStepsTest, AutoPanNeverLeavesTheRangeWhateverThePanning) {
  for (const float panning : {0.0f, 0.1f, 0.5f, 0.75f, 1.0f}) {
    int depth = 0;
    int speed = 0;
    double phase = 0.0;
    float widest = 0.0f;
    for (int call = 0; call < 100; ++call) {
      // The parameter is given once and then kept by 0x00; speed 21 at 5 ticks per line moves the
      // phase by 25.2 per call.
      const float offset = AutoPanStep(call == 0 ? 0x7F : 0x00, 5, panning, depth, speed, phase);
      EXPECT_GE(panning + offset, -1e-6f) << panning;
      EXPECT_LE(panning + offset, 1.0f + 1e-6f) << panning;
      widest = std::max(widest, std::fabs(offset));
    }
    // The nearer edge limits the swing: 0.75 moves by at most 0.25, and a panning of 0 or 1 stands
    // still.
    EXPECT_NEAR(widest, std::min(panning, 1.0f - panning), 1e-3f) << panning;
  }
}
