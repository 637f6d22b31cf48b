#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "document/ObservableValue.h"
#include "player/common/TickTimeCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// An audio object holding the shuffle flag's audio copy, as the playing song's global data
// does.
class TShuffleFlagHolder : public TAudioObject {
public:
  // The copy is built over the address of the document value, so mDocumentValue has to stay
  // declared before mCopy.
  explicit TShuffleFlagHolder(bool active) : mDocumentValue(active), mCopy(this, &mDocumentValue) {}
  TObservableBaseType<bool> mDocumentValue;
  TAudioValue<bool> mCopy;
};

// Takes lines per beat before ticks per line, while Configure wants them the other way round;
// swapping two ints would go unnoticed by the compiler. No shuffle inputs are passed.
TTickTimeCounter LpbCounter(float bpm, int linesPerBeat, int ticksPerLine, int rate) {
  TTickTimeCounter counter;
  counter.Configure(true, ticksPerLine, linesPerBeat, bpm, bpm, true, rate, nullptr, nullptr);
  return counter;
}

}  // namespace

TEST(TickTimeCounterTest, TicksFallOnFractionalPositionsAndTheirLengthsAlternate) {
  TTickTimeCounter counter = LpbCounter(120.0f, 4, 12, 44100);
  EXPECT_DOUBLE_EQ(counter.mSamplesPerTick, 459.375);
  EXPECT_DOUBLE_EQ(counter.mSamplesPerLine, 5512.5);

  std::vector<int> ticks;
  for (int tick = 0; tick < 6; ++tick) {
    ticks.push_back(counter.AdvanceToNextTick(true, 100000));
  }
  // A tick ends on the first whole sample at or after its boundary. The boundaries 459.375, 918.75
  // and 1378.125 are reached at 460, 919 and 1379, hence the steps 460, 459 and 460; six ticks add
  // up to 2757.
  EXPECT_EQ(ticks, (std::vector<int>{460, 459, 460, 459, 459, 460}));
  EXPECT_EQ(counter.mTick, 6);
  EXPECT_EQ(counter.mSamplePosition, 2757);

  TTickTimeCounter lines = LpbCounter(120.0f, 4, 12, 44100);
  EXPECT_EQ(lines.AdvanceWithinLine(false, 100000), 5513);
  EXPECT_EQ(lines.mTick, 0);
  // The line ends at 5512.5 but the counter stops at 5513, so it is already 0.5 into the next
  // tick. That half is credited to the next line, which takes 5512.
  EXPECT_DOUBLE_EQ(lines.mPositionInTick, 0.5);
  EXPECT_EQ(lines.AdvanceWithinLine(false, 100000), 5512);
  // With false as the first argument the position in the line moves but the running sample
  // position stays put.
  EXPECT_EQ(lines.mSamplePosition, 0);
}

TEST(TickTimeCounterTest, TickLengthsFollowTheTimingModeAndStayWithinOneAndTheLongestBlock) {
  struct TickLengthCase {
    bool mLpbTiming;
    float mBpm;
    int mLinesPerBeat;
    int mTicksPerLine;
    int mRate;
    double mSamplesPerTick;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Without LPB timing a tick is 2.5 * 48000 / 125 = 960 samples, whatever the lines per beat or
  // ticks per line. In LPB timing 1.0e6 BPM would give about 0.055 samples and is raised to 1, and
  // so is a tempo that is not a number. Tempo 0 ends at the longest tick.
  const TickLengthCase cases[] = {
      {false, 125.0f, 4, 1, 48000, 960.0},
      {false, 125.0f, 4, 6, 48000, 960.0},
      {false, 125.0f, 8, 12, 48000, 960.0},
      {true, 1.0e6f, 4, 12, 44100, 1.0},
      {true, 0.0f, 4, 12, 44100, TTickTimeCounter::kLongestTick},
      {true, static_cast<float>(nan), 4, 12, 44100, 1.0},
      // Counts below 1 from a damaged song count as 1.
      {true, 120.0f, 0, -3, 44100, 22050.0},
  };
  for (const TickLengthCase& length : cases) {
    TTickTimeCounter counter;
    counter.Configure(length.mLpbTiming, length.mTicksPerLine, length.mLinesPerBeat, length.mBpm, length.mBpm, false,
                      length.mRate, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(counter.mSamplesPerTick, length.mSamplesPerTick) << length.mBpm << " " << length.mTicksPerLine;
    EXPECT_DOUBLE_EQ(counter.mUnshuffledSamplesPerTick, length.mSamplesPerTick);
    // Uses the counter's own tick count, not the one from the case, because the counter has raised
    // counts below 1 to 1.
    EXPECT_DOUBLE_EQ(counter.mNominalSamplesPerLine, length.mSamplesPerTick * counter.mTicksPerLine);
    EXPECT_GE(counter.mTicksPerLine, 1);
    EXPECT_GE(counter.mLinesPerBeat, 1);
    // Always a whole number of samples to the next tick, at least one.
    const int taken = counter.AdvanceToNextTick(false, std::numeric_limits<int>::max());
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken, std::numeric_limits<int>::max());
  }
}

TEST(TickTimeCounterTest, ShuffleLengthensAndShortensLinePairsAndRepeatsEveryEightLines) {
  const TPtr<TShuffleFlagHolder> shuffle(new TShuffleFlagHolder(true));
  const int32_t amounts[4] = {100, 0, 0, 0};
  TTickTimeCounter counter;
  counter.Configure(true, 12, 4, 120.0f, 120.0f, true, 44100, &shuffle->mCopy, amounts);

  const double normal = counter.mUnshuffledSamplesPerLine;
  const double expected[] = {5.0 / 3.0, 1.0 / 3.0, 1, 1, 1, 1, 1, 1, 5.0 / 3.0, 1.0 / 3.0};
  for (int line = 0; line < 10; ++line) {
    counter.SetLine(line);
    EXPECT_NEAR(counter.mSamplesPerLine / normal, expected[line], 1e-12) << line;
    EXPECT_NEAR(counter.ShuffleFactor(), expected[line], 1e-12) << line;
  }
}

TEST(TickTimeCounterTest, WithoutActiveShuffleOrAmountsNoLineReconfigures) {
  const TPtr<TShuffleFlagHolder> inactive(new TShuffleFlagHolder(false));
  const int32_t amounts[4] = {100, 50, 25, 10};
  struct ShuffleInputs {
    const TAudioValue<bool>* mActive;
    const int32_t* mAmounts;
  };
  // Covers amounts with the flag off, amounts without a flag, and neither of them. In these cases
  // the factor has to be exactly 1.
  for (const ShuffleInputs inputs : {ShuffleInputs{&inactive->mCopy, amounts}, ShuffleInputs{nullptr, amounts},
                                     ShuffleInputs{nullptr, nullptr}}) {
    TTickTimeCounter counter;
    counter.Configure(true, 12, 4, 120.0f, 120.0f, true, 44100, inputs.mActive, inputs.mAmounts);
    // A reconfiguration would recompute the marked length.
    counter.mSamplesPerTick = 123.0;
    for (int line = -1; line < 16; ++line) {
      counter.SetLine(line);
      EXPECT_EQ(counter.ShuffleFactor(), 1.0);
    }
    EXPECT_EQ(counter.mSamplesPerTick, 123.0);
  }
}

TEST(TickTimeCounterTest, ShuffleSlotsOfLinesFollowTheTimingMode) {
  struct SlotCase {
    bool mLpbTiming;
    int mTicksPerLine;
    int mLinesPerBeat;
    int mLine;
    int mSign;
    int mSlot;
  };
  const SlotCase cases[] = {
      {true, 12, 4, -1, -1, -1}, {true, 12, 4, 0, -1, 0},  {true, 12, 4, 1, 1, 0},  {true, 12, 4, 2, -1, 2},
      {true, 12, 4, 7, 1, 6},    {true, 12, 4, 8, -1, 0},  {true, 12, 8, 2, 1, 0},  {true, 12, 8, 4, -1, 2},
      {true, 12, 3, 1, 1, 0},    {true, 12, 3, 2, -1, 2},  {true, 12, 3, 6, -1, 0}, {false, 6, 4, 3, 1, 3},
      {false, 6, 4, 8, -1, 0},   {false, 3, 4, 1, 0, 0},   {false, 3, 4, 2, 1, 1},  {false, 3, 4, 4, -1, 2},
  };
  for (const SlotCase& slot : cases) {
    TTickTimeCounter counter;
    counter.Configure(slot.mLpbTiming, slot.mTicksPerLine, slot.mLinesPerBeat, 120.0f, 120.0f, false, 44100, nullptr,
                      nullptr);
    const TTickTimeCounter::TShuffleSlot found = counter.ShuffleSlotOfLine(slot.mLine, slot.mLinesPerBeat);
    EXPECT_EQ(found.mSign, slot.mSign) << slot.mLpbTiming << " " << slot.mLinesPerBeat << " line " << slot.mLine;
    EXPECT_EQ(found.mSlot, slot.mSlot) << slot.mLpbTiming << " " << slot.mLinesPerBeat << " line " << slot.mLine;
  }
}

TEST(TickTimeCounterTest, AdvancingWithinALineStopsAtItsEndAndNoLaterThanAsked) {
  TTickTimeCounter counter = LpbCounter(120.0f, 4, 12, 44100);
  EXPECT_EQ(counter.AdvanceWithinLine(true, 0), 0);
  EXPECT_EQ(counter.AdvanceWithinLine(true, -4), 0);
  EXPECT_EQ(counter.AdvanceWithinLine(true, 1000), 1000);
  EXPECT_EQ(counter.mTick, 2);
  // Two whole ticks take 918.75 of the 1000 samples, which leaves 81.25 in tick 2.
  EXPECT_DOUBLE_EQ(counter.mPositionInTick, 1000 - 2 * 459.375);
  // The request reaches far past the line, so it stops at sample 5513, and 5513 - 1000 = 4513.
  EXPECT_EQ(counter.AdvanceWithinLine(true, 1000000), 4513);
  EXPECT_EQ(counter.mTick, 0);
  EXPECT_LT(counter.mPositionInTick, 1.0);
  EXPECT_EQ(counter.mSamplePosition, 5513);
}

TEST(TickTimeCounterTest, PlacingInTheLineClampsToItsStartAndHalfASampleBeforeItsEnd) {
  TTickTimeCounter counter = LpbCounter(120.0f, 4, 12, 44100);
  struct PlaceCase {
    double mSamples;
    int mTick;
    double mPositionInTick;
  };
  // The far case is held at 5512.5 - 0.5 = 5512, which is 458.875 into tick 11, so placing cannot
  // spill into the next line.
  const PlaceCase cases[] = {{-10.0, 0, 0.0}, {0.0, 0, 0.0}, {1000.0, 2, 1000.0 - 2 * 459.375},
                             {1.0e9, 11, 5512.0 - 11 * 459.375}};
  for (const PlaceCase& place : cases) {
    counter.SetSamplesIntoLine(place.mSamples);
    EXPECT_EQ(counter.mTick, place.mTick) << place.mSamples;
    EXPECT_DOUBLE_EQ(counter.mPositionInTick, place.mPositionInTick) << place.mSamples;
  }
}

TEST(TickTimeCounterTest, AFasterTempoThatEndsTheCurrentTickRestartsTheLine) {
  TTickTimeCounter counter = LpbCounter(120.0f, 4, 12, 44100);
  counter.SetSamplesIntoLine(3 * 459.375 + 400.0);
  // At 240 BPM a tick lasts 229.6875 samples. The 400 samples already spent in tick 3 exceed that,
  // so the counter goes back to the start of the line.
  counter.Configure(true, 12, 4, 240.0f, 240.0f, true, 44100, nullptr, nullptr);
  EXPECT_EQ(counter.mTick, 0);
  EXPECT_EQ(counter.mPositionInTick, 0.0);

  counter.SetSamplesIntoLine(3 * 229.6875 + 100.0);
  counter.Configure(true, 12, 4, 200.0f, 200.0f, true, 44100, nullptr, nullptr);
  EXPECT_EQ(counter.mTick, 3);
  // At 200 BPM a tick lasts 275.625 samples, so 100 still fits. Tick and sample offset are kept as
  // they are, not stretched to the new length.
  EXPECT_DOUBLE_EQ(counter.mPositionInTick, 100.0);
}

TEST(TickTimeCounterTest, BeatsIntoTheLineSurviveATempoChangeInBothTimings) {
  struct RoundTripCase {
    bool mLpbTiming;
    int mTicksPerLine;
    float mBpmBefore;
    float mBpmAfter;
    double mSamplesIntoLine;
  };
  const RoundTripCase cases[] = {
      {true, 12, 120.0f, 97.0f, 3000.0},
      {true, 6, 140.0f, 175.0f, 1.5},
      {false, 6, 125.0f, 150.0f, 2500.0},
      {false, 3, 125.0f, 60.0f, 1000.0},
  };
  for (const RoundTripCase& trip : cases) {
    TTickTimeCounter counter;
    counter.Configure(trip.mLpbTiming, trip.mTicksPerLine, 4, trip.mBpmBefore, trip.mBpmBefore, true, 48000, nullptr,
                      nullptr);
    counter.SetSamplesIntoLine(trip.mSamplesIntoLine);
    const double fraction = trip.mSamplesIntoLine / counter.mSamplesPerLine;
    // Read before the tempo changes, because Configure carries over the offset in samples and not
    // the musical position.
    const double beats = counter.BeatsIntoLine();
    EXPECT_NEAR(beats, fraction / counter.BeatLinesPerBeat(), 1e-12);

    counter.Configure(trip.mLpbTiming, trip.mTicksPerLine, 4, trip.mBpmAfter, trip.mBpmAfter, true, 48000, nullptr,
                      nullptr);
    // Returns the position in ticks. In the first case 3000 of 6000 samples is half a line, so
    // after the change to 97 BPM it is still 6 of 12 ticks, though now about 3711 samples in.
    const double ticks = counter.SetBeatsIntoLine(beats);

    const double samplesIntoLine = counter.mTick * counter.mSamplesPerTick + counter.mPositionInTick;
    EXPECT_NEAR(samplesIntoLine / counter.mSamplesPerLine, fraction, 1e-9) << trip.mBpmAfter;
    EXPECT_NEAR(ticks, samplesIntoLine / counter.mSamplesPerTick, 1e-9);
    EXPECT_NEAR(counter.BeatsIntoLine(), beats, 1e-9);
    // No shuffle is configured, so the shuffled and unshuffled beats have to agree.
    EXPECT_NEAR(counter.UnshuffledBeatsIntoLine(), beats, 1e-9);
  }
}

TEST(TickTimeCounterTest, ACopyMeasuresAheadWithoutMovingTheOriginal) {
  TTickTimeCounter counter = LpbCounter(120.0f, 4, 12, 44100);
  counter.AdvanceToNextTick(true, 100);
  TTickTimeCounter copy = counter;
  // The copy starts with a reference count of its own at 0, so it can live on the stack without
  // touching the original's.
  EXPECT_EQ(copy.ReferenceCount(), 0);
  copy.AdvanceWithinLine(true, 100000);
  // The original had gone 100 samples into tick 0; the copy running to the end of the line must
  // leave that as it was.
  EXPECT_EQ(counter.mTick, 0);
  EXPECT_DOUBLE_EQ(counter.mPositionInTick, 100.0);
  EXPECT_EQ(counter.mSamplePosition, 100);
}
