// The per-voice modulation processors: the operator over each target's range, the time
// conversion, AHDSR stages and shapes, LFO delay and waves, tracking, fader scalings, the
// stepper's shared step, the envelope stepping rules of every loop mode, the compatibility
// device's rules and the release fade, and processing without allocation.

#include "base/system/RandomSeed.h"
#include "model/AudioTypes.h"
#include "model/InstrumentTypes.h"
#include "model/devices/EnvelopeData.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationProcessor.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using TProcessors = TPlayerSampleModulationProcessor;
using TStepper = TProcessors::TEnvelopeStepper;

// The two voice states the tests pass to Process, Step and Skip: held, and let go.
constexpr int kPlaying = 0;
constexpr int kReleased = 3;
// One modulation tick at 64 ticks per line, 5512.5 samples per line and 44.1 kHz.
constexpr double kMillisecondsPerTick = 5512.5 / 64.0 / 44100.0 * 1000.0;

// Keeps what a processor points to alive for a whole test: the owner as a member and the devices
// in mDevices. The slots are locals of the tests, so they are destroyed before TearDown releases
// the devices.
class PlayerSampleModulationProcessorTest : public ObservationTest {
protected:
  void TearDown() override {
    // Devices are released and the pending work is pumped while the base fixture is still set up;
    // its own TearDown has to come last.
    mDevices.clear();
    PumpUntilIdle();
    ObservationTest::TearDown();
  }

  // A processor of the kind in a slot, bound to the device and the fixture's owner.
  template <class TDevice>
  TProcessors::TProcessor& Bind(TProcessors::TSlot& slot, TProcessors::TKind kind, TDevice* device,
                                bool noteOffLayer = false, bool legacyTiming = false) {
    // The fixture takes over the device, so tests pass a fresh pointer from new and never delete
    // it. The stepper test binds one device to two slots, and mDevices then holds it twice.
    mDevices.emplace_back(device);
    slot.Emplace(kind);
    slot.Get()->Bind(device, &mOwner, noteOffLayer, false, legacyTiming);
    return *slot.Get();
  }

  static float Run(TProcessors::TProcessor& processor, int state, double step, float value, int note = 60,
                   int velocity = 127) {
    // Process changes its argument in place. As value is a copy here, the caller gets the result
    // back and its own input stays as it was. The step counts modulation ticks.
    processor.Process(state, note, velocity, step, value);
    return value;
  }

  TPlayerSampleModulationState mOwner;
  std::vector<TPtr<TPlayerSampleModulationDevice>> mDevices;
};

TEST_F(PlayerSampleModulationProcessorTest, TheOperatorCombinesOverTheTargetsRange) {
  // Sets the span of the pitch target: an output of 0.5 then moves the pitch by 0.5 × 24 = 12, so
  // 1 becomes 13 when added and 0 becomes -12 when subtracted.
  mOwner.SetPitchModulationRange(24.0f);
  struct TOperatorCase {
    int mOperator;
    int mTarget;
    float mValue;
    float mOutput;
    float mExpected;
  };
  // Operators 0 to 3 add, subtract, multiply and divide, and the unknown 7 acts like 0. Adding and
  // subtracting first scale the output by the target's range: cutoff gives 100 - 0.5 × 127 = 36.5.
  // Dividing does not scale, so resonance gives 1 / 0.5 = 2. A zero divisor yields the large but
  // finite 2147483648, not infinity.
  const TOperatorCase cases[] = {
      {0, TInstrumentTypes::kModulationTargetVolume, 0.5f, 0.25f, 0.75f},
      {0, TInstrumentTypes::kModulationTargetPanning, 0.0f, 0.5f, 0.5f},
      {0, TInstrumentTypes::kModulationTargetPitch, 1.0f, 0.5f, 13.0f},
      {1, TInstrumentTypes::kModulationTargetPitch, 0.0f, 0.5f, -12.0f},
      {1, TInstrumentTypes::kModulationTargetPanning, 0.0f, 0.5f, -0.5f},
      {1, TInstrumentTypes::kModulationTargetCutoff, 100.0f, 0.5f, 36.5f},
      {0, TInstrumentTypes::kModulationTargetDrive, 0.0f, 1.0f, 127.0f},
      {2, TInstrumentTypes::kModulationTargetVolume, 0.5f, 0.5f, 0.25f},
      {3, TInstrumentTypes::kModulationTargetResonance, 1.0f, 0.5f, 2.0f},
      {3, TInstrumentTypes::kModulationTargetVolume, 1.0f, 0.0f, 2147483648.0f},
      {7, TInstrumentTypes::kModulationTargetVolume, 0.5f, 0.25f, 0.75f},
  };
  for (const TOperatorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "operator " << c.mOperator << " target " << c.mTarget);
    auto* operand = new TPlayerSampleOperandModulationDevice();
    operand->mOperator = c.mOperator;
    operand->mTarget = c.mTarget;
    operand->mValue = c.mOutput;
    TProcessors::TSlot slot;
    EXPECT_FLOAT_EQ(Run(Bind(slot, TProcessors::kOperand, operand), kPlaying, 1.0, c.mValue), c.mExpected);
  }
  // Bipolar shifts the operand by one.
  auto* bipolar = new TPlayerSampleOperandModulationDevice();
  // The shift turns 0.75 into -0.25, so adding it to 0.5 leaves 0.25.
  bipolar->mBipolar = true;
  bipolar->mValue = 0.75f;
  TProcessors::TSlot slot;
  EXPECT_FLOAT_EQ(Run(Bind(slot, TProcessors::kOperand, bipolar), kPlaying, 1.0, 0.5f), 0.25f);
}

TEST_F(PlayerSampleModulationProcessorTest, UnsyncedTimesCountInMillisecondsOfTheOwnersTimeBase) {
  auto* fader = new TPlayerSampleFaderModulationDevice();
  // One tick is 5512.5 / 64 samples, about 1.95 ms, so the duration of four ticks is 7.8125 ms and
  // the first tick covers a quarter of it.
  fader->mDuration = static_cast<float>(4.0 * kMillisecondsPerTick);
  TProcessors::TSlot slot;
  TProcessors::TProcessor& processor = Bind(slot, TProcessors::kFader, fader);
  EXPECT_NEAR(Run(processor, kPlaying, 1.0, 0.0f), 0.25f, 1e-6f);
  // Twice the samples per line: a tick lasts twice as long.
  mOwner.SetTimeBase(64.0, 11025.0, 44100);
  // The part already covered is kept when the time base changes. The longer tick adds 3.90625 of
  // 7.8125 ms, a half, to the earlier quarter.
  EXPECT_NEAR(Run(processor, kPlaying, 1.0, 0.0f), 0.75f, 1e-6f);
  // Tempo-synced: the duration counts modulation ticks.
  fader->mTempoSynced = true;
  fader->mDuration = 8.0f;
  // The fader keeps its position between calls. Without the return to the start, the two ticks of
  // the next step would be added to the 0.75 already covered instead of giving 2 / 8.
  processor.SeekFraction(0.0);
  EXPECT_NEAR(Run(processor, kPlaying, 2.0, 0.0f), 0.25f, 1e-6f);
}

// The scaling sets an exponent of 1 + 16 × |scaling|^kCurve, so 0 leaves the line straight. A
// negative scaling bends the curve down and a positive one mirrors it upwards: at ±0.5 the
// exponent is about 7.24, which turns 0.5 into about 0.007 for -0.5 and 0.25 into about 0.875 for
// +0.5.
TEST_F(PlayerSampleModulationProcessorTest, AhdsrShapeBendsWithTheScaling) {
  constexpr double kCurve = 1.3591409142295225;
  EXPECT_DOUBLE_EQ(TProcessors::AhdsrShape(0.5, 0.0), 0.5);
  EXPECT_DOUBLE_EQ(TProcessors::AhdsrShape(0.0, 0.7), 0.0);
  EXPECT_DOUBLE_EQ(TProcessors::AhdsrShape(0.5, -0.5), std::pow(0.5, 1.0 + 16.0 * std::pow(0.5, kCurve)));
  EXPECT_DOUBLE_EQ(TProcessors::AhdsrShape(0.25, 0.5), 1.0 - std::pow(0.75, 1.0 + 16.0 * std::pow(0.5, kCurve)));
}

// The stages count 0 attack, 1 hold, 2 decay, 3 sustain, 4 release and 5 finished. A stage of zero
// length is passed over within the same step, which is why the first case reports stage 3 at once
// and goes from there to 5 on its release.
TEST_F(PlayerSampleModulationProcessorTest, AhdsrStagesStartReleaseAndFinish) {
  struct TAhdsrCase {
    const char* mName;
    float mAttack, mHold, mDecay, mRelease, mSustain;
    // (voice state, step in ticks, expected level, expected stage)
    std::vector<std::tuple<int, double, double, int>> mSteps;
  };
  // In the second case five of ten attack ticks reach 0.5. The release of four ticks falls from
  // that level and not from the sustain of 1, so two ticks later it stands at 0.5 × (1 - 2 / 4) =
  // 0.25. In the third, two of four decay ticks cover half the way from 1 to 0.5, giving 0.75.
  const TAhdsrCase cases[] = {
      {"no attack, hold or decay starts at the sustain", 0, 0, 0, 0, 0.6f,
       {{kPlaying, 0.0, 0.6, 3}, {kPlaying, 5.0, 0.6, 3}, {kReleased, 1.0, 0.0, 5}, {kReleased, 1.0, 0.0, 5}}},
      {"a release during the attack starts from the level reached", 10, 0, 0, 4, 1.0f,
       {{kPlaying, 0.0, 0.0, 0}, {kPlaying, 5.0, 0.5, 0}, {kReleased, 2.0, 0.25, 4}, {kReleased, 2.0, 0.0, 5}}},
      {"hold and decay to the sustain", 0, 2, 4, 0, 0.5f,
       {{kPlaying, 0.0, 1.0, 1}, {kPlaying, 2.0, 1.0, 2}, {kPlaying, 2.0, 0.75, 2}, {kPlaying, 2.0, 0.5, 3}}},
  };
  for (const TAhdsrCase& c : cases) {
    SCOPED_TRACE(c.mName);
    auto* ahdsr = new TPlayerSampleAhdsrModulationDevice();
    ahdsr->mTempoSynced = true;
    ahdsr->mAttack = c.mAttack;
    ahdsr->mHold = c.mHold;
    ahdsr->mDecay = c.mDecay;
    ahdsr->mRelease = c.mRelease;
    ahdsr->mSustain = c.mSustain;
    // Multiplying an input of 1 makes the returned value the level itself.
    ahdsr->mOperator = TInstrumentTypes::kModulationOperatorMultiply;
    TProcessors::TSlot slot;
    auto& processor = static_cast<TProcessors::TAhdsrProcessor&>(Bind(slot, TProcessors::kAhdsr, ahdsr));
    // The steps of a case run on one processor and build on each other, so their order matters. A
    // step of 0 reads the level at the start without moving on.
    for (const auto& [state, step, level, stage] : c.mSteps) {
      EXPECT_NEAR(Run(processor, state, step, 1.0f), level, 1e-6);
      EXPECT_EQ(processor.mStage, stage);
    }
  }
}

TEST_F(PlayerSampleModulationProcessorTest, AhdsrTempoSyncedCountsWholeTicksAndSeeksIntoEachStage) {
  auto* ahdsr = new TPlayerSampleAhdsrModulationDevice();
  ahdsr->mTempoSynced = true;
  ahdsr->mAttack = 100.0f;
  ahdsr->mHold = 100.0f;
  ahdsr->mDecay = 100.0f;
  ahdsr->mSustain = 0.5f;
  TProcessors::TSlot slot;
  auto& processor = static_cast<TProcessors::TAhdsrProcessor&>(Bind(slot, TProcessors::kAhdsr, ahdsr));
  std::vector<double> positions;
  for (int step = 0; step < 4; ++step) {
    Run(processor, kPlaying, 0.5, 0.0f);
    positions.push_back(processor.mTickPosition);
  }
  // Half a tick at a time, the position moves on the first call and rests on the second, so
  // tempo-synced stages see whole ticks only.
  EXPECT_EQ(positions, (std::vector<double>{1.0, 1.0, 2.0, 2.0}));

  struct TSeekCase {
    double mFraction;
    int mStage;
    // Fractions refer to attack, hold and decay together, 300 ticks here; the release has no
    // share. 2.5 / 3 lands on tick 250, halfway through the decay from 1 to 0.5, hence 0.75, and
    // the very end is already the sustain stage.
    double mLevel;
  } seeks[] = {{0.0, 0, 0.0}, {0.5 / 3.0, 0, 0.5}, {1.5 / 3.0, 1, 1.0}, {2.5 / 3.0, 2, 0.75}, {1.0, 3, 0.5}};
  for (const TSeekCase& seek : seeks) {
    SCOPED_TRACE(seek.mFraction);
    processor.SeekFraction(seek.mFraction);
    EXPECT_EQ(processor.mStage, seek.mStage);
    EXPECT_NEAR(processor.mLevel, seek.mLevel, 1e-9);
    EXPECT_NEAR(processor.mTickPosition, 300.0 * seek.mFraction, 1e-9);
  }
}

TEST_F(PlayerSampleModulationProcessorTest, ADelayedLfoLeavesValueAndPhaseUntilTheDelayPassed) {
  auto* lfo = new TPlayerSampleLfoModulationDevice();
  lfo->mTempoSynced = true;
  lfo->mMode = TInstrumentTypes::kModulationLfoSaw;
  lfo->mFrequency = 90.0f;
  lfo->mDelay = 2.0f;
  TProcessors::TSlot slot;
  auto& processor = static_cast<TProcessors::TLfoProcessor&>(Bind(slot, TProcessors::kLfo, lfo));
  // A value left over from before: the check for 0 below then proves that a waiting LFO clears its
  // display and does not merely leave it alone.
  lfo->mDisplay.Store(0.7f);
  EXPECT_EQ(Run(processor, kPlaying, 1.0, 0.3f), 0.3f);
  // The second step, which reaches the delay of 2, still passes the value through. The wave starts
  // with the third.
  EXPECT_EQ(Run(processor, kPlaying, 1.0, 0.3f), 0.3f);
  EXPECT_EQ(processor.mPhase, 0.0);
  EXPECT_EQ(lfo->mDisplay.Load(), 0.0f);
  // Saw at 90 degrees: (90 / 180 - 1) × 1 → output 0.25.
  EXPECT_FLOAT_EQ(Run(processor, kPlaying, 1.0, 0.0f), 0.25f);
  EXPECT_FLOAT_EQ(lfo->mDisplay.Load(), 0.25f);
  // The phase moves before the wave is read: the first audible step already shows the value at 90
  // degrees, not at 0.
  EXPECT_EQ(processor.mPhase, 90.0);
}

TEST_F(PlayerSampleModulationProcessorTest, RandomLfoDrawsEvery180DegreesAndTreatsOffset180AsZero) {
  auto randomValues = [&](float offset) {
    auto* lfo = new TPlayerSampleLfoModulationDevice();
    lfo->mTempoSynced = true;
    lfo->mMode = TInstrumentTypes::kModulationLfoRandom;
    lfo->mFrequency = 45.0f;
    lfo->mDephase = offset;
    lfo->mBipolar = true;
    TProcessors::TSlot slot;
    TProcessors::TProcessor& processor = Bind(slot, TProcessors::kLfo, lfo);
    // Seeding right before the steps gives each call of the lambda the same sequence. Otherwise
    // the run with offset 180 would draw different numbers and could not be compared with the
    // plain one.
    SetRandomSeed(12345);
    std::vector<float> values;
    for (int step = 0; step < 12; ++step) {
      values.push_back(Run(processor, kPlaying, 1.0, 0.0f));
    }
    return values;
  };
  const std::vector<float> plain = randomValues(0.0f);
  EXPECT_EQ(randomValues(180.0f), plain);
  // A new value at the first step (phase 45), then at every 180 degrees of phase from there:
  // steps 3, 7 and 11 of 45 degrees.
  int changes = 0;
  for (std::size_t step = 1; step < plain.size(); ++step) {
    changes += plain[step] != plain[step - 1] ? 1 : 0;
    // After step n the phase is 45 × (n + 1) degrees, so steps 3, 7 and 11 stand at 180, 360 and
    // 540. In between, the value has to be held exactly.
    EXPECT_EQ(plain[step] != plain[step - 1], step % 4 == 3) << step;
  }
  EXPECT_EQ(changes, 3);
  // The values come from the process-wide state in its sequence.
  const uint32_t first = NextRandomSeed(12345);
  // The first draw after the seed is scaled to 0..1 and then, as the LFO is bipolar, to -1..1.
  EXPECT_FLOAT_EQ(plain[0], static_cast<float>(2.0 * (first * 4.656612875245797e-10) - 1.0));
}

TEST_F(PlayerSampleModulationProcessorTest, TrackingMapsNotesAndVelocities) {
  auto* keys = new TPlayerSampleKeyTrackingModulationDevice();
  // Limits drop their fractions, so both become 60. With equal limits there is no span to map
  // over, and each note gives 60 / 119.
  keys->mMin = 60.7f;
  keys->mMax = 60.2f;
  TProcessors::TSlot keySlot;
  TProcessors::TProcessor& keyProcessor = Bind(keySlot, TProcessors::kKeyTracking, keys);
  for (int note : {0, 60, 119}) {
    EXPECT_FLOAT_EQ(Run(keyProcessor, kPlaying, 1.0, 0.0f, note), 60.0f / 119.0f);
  }
  // The processor reads the limits from its device at each call, so a change takes effect without
  // binding again.
  keys->mMin = 0.0f;
  keys->mMax = 119.0f;
  EXPECT_FLOAT_EQ(Run(keyProcessor, kPlaying, 1.0, 0.0f, 119), 1.0f);
  EXPECT_FLOAT_EQ(keys->mDisplay.Load(), 1.0f);
  // A reset also clears the shared display, so the last note does not stay visible.
  keyProcessor.Reset();
  EXPECT_EQ(keys->mDisplay.Load(), 0.0f);

  struct TVelocityCase {
    int mMode;
    float mMin, mMax;
    int mVelocity;
    float mExpected;
  };
  // Mode 0 limits the velocity to the range: 127 in 32..96 gives 96. Swapped limits also mirror
  // it, so 27 in 100..20 counts as 127 - 27 = 100. Mode 1 stretches the velocity over the range
  // instead, from mMin at 0 to mMax at 127, so 127 in 100..20 gives 20.
  const TVelocityCase cases[] = {
      {0, 0, 127, 64, 64.0f / 127.0f},       {0, 32, 96, 127, 96.0f / 127.0f},
      {0, 32, 96, 0, 32.0f / 127.0f},        {0, 127, 0, 127, 0.0f},
      {0, 127, 0, 0, 1.0f},                  {0, 100, 20, 27, 100.0f / 127.0f},
      {1, 127, 0, 0, 1.0f},                  {1, 127, 0, 127, 0.0f},
      {1, 100, 20, 127, 20.0f / 127.0f},     {1, 20, 100, 127, 100.0f / 127.0f},
  };
  for (const TVelocityCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mMode << ": " << c.mMin << ".." << c.mMax << " at " << c.mVelocity);
    auto* velocity = new TPlayerSampleVelocityTrackingModulationDevice();
    velocity->mMode = c.mMode;
    velocity->mMin = c.mMin;
    velocity->mMax = c.mMax;
    TProcessors::TSlot slot;
    EXPECT_NEAR(Run(Bind(slot, TProcessors::kVelocityTracking, velocity), kPlaying, 1.0, 0.0f, 60, c.mVelocity),
                c.mExpected, 1e-6f);
  }
}

TEST_F(PlayerSampleModulationProcessorTest, FaderWaitsForItsDelayAndBendsByItsScaling) {
  auto* jump = new TPlayerSampleFaderModulationDevice();
  jump->mTempoSynced = true;
  jump->mFrom = 0.2f;
  jump->mTo = 0.9f;
  // The step that reaches the delay already acts: two steps pass and the third gives the end
  // value. This differs from the LFO, where the step that reaches the delay is still a waiting
  // one. No duration is set, so the fader goes straight to mTo.
  jump->mDelay = 3.0f;
  TProcessors::TSlot jumpSlot;
  TProcessors::TProcessor& jumper = Bind(jumpSlot, TProcessors::kFader, jump);
  EXPECT_EQ(Run(jumper, kPlaying, 1.0, 0.4f), 0.4f);
  EXPECT_EQ(Run(jumper, kPlaying, 1.0, 0.4f), 0.4f);
  EXPECT_FLOAT_EQ(Run(jumper, kPlaying, 1.0, 0.0f), 0.9f);

  struct TScalingCase {
    int mScaling;
    float mExponent;  // 0: linear
  } cases[] = {{0, 0.1f}, {1, 0.2f}, {2, 0.0f}, {3, 1.0f}, {4, 2.0f}, {9, 0.1f}};
  // One of four ticks puts each fader at 0.25. Scaling 2 leaves that as it is; the others give
  // (16^(0.25^exponent) - 1) / 15. For scaling 3 that is (2 - 1) / 15, about 0.067, while scaling
  // 0 gives about 0.68. The unknown scaling 9 falls back to the curve of 0.
  for (const TScalingCase& c : cases) {
    SCOPED_TRACE(c.mScaling);
    auto* fader = new TPlayerSampleFaderModulationDevice();
    fader->mTempoSynced = true;
    fader->mScaling = c.mScaling;
    fader->mDuration = 4.0f;
    TProcessors::TSlot slot;
    const float expected =
        c.mExponent == 0.0f
            ? 0.25f
            : static_cast<float>((std::pow(16.0, static_cast<double>(std::pow(0.25f, c.mExponent))) - 1.0) / 15.0);
    EXPECT_FLOAT_EQ(Run(Bind(slot, TProcessors::kFader, fader), kPlaying, 1.0, 0.0f), expected);
  }
}

// The step belongs to the device, not to the processor, so all voices on it move and read the same
// one. The owner's trigger stamp tells voices of one note from those of the next.
TEST_F(PlayerSampleModulationProcessorTest, StepperAdvancesOncePerNoteAndFollowsTheSharedStep) {
  auto* stepper = new TPlayerSampleStepperModulationDevice();
  stepper->mEnvelope.mLength = 4;
  stepper->mEnvelope.mPlayMode = 0;
  stepper->mEnvelope.SetPoints({{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.4f}});
  mOwner.SetTriggerStamp(10);
  TProcessors::TSlot first;
  TProcessors::TSlot layered;
  TProcessors::TProcessor& one = Bind(first, TProcessors::kStepper, stepper);
  TProcessors::TProcessor& two = Bind(layered, TProcessors::kStepper, stepper);
  // A new stepper skips the advance of its first note; two voices of the next note advance once.
  one.NoteOn(60, 127);
  EXPECT_EQ(stepper->Step(), 0);
  mOwner.SetTriggerStamp(11);
  one.NoteOn(60, 127);
  two.NoteOn(60, 127);
  EXPECT_EQ(stepper->Step(), 1);
  // The layered voice reads step 1 although its own NoteOn did not advance anything, because the
  // first voice had already done so for stamp 11.
  EXPECT_FLOAT_EQ(Run(two, kPlaying, 1.0, 0.0f), 0.2f);

  // Step amount 0: the processor follows the shared step; its note-on reads nothing.
  stepper->mStepAmount = 0;
  stepper->SetStep(3);
  mOwner.SetTriggerStamp(12);
  one.NoteOn(61, 127);
  EXPECT_EQ(stepper->Step(), 3);
  EXPECT_FLOAT_EQ(Run(one, kPlaying, 1.0, 0.0f), 0.4f);
  stepper->SetStep(2);
  // A step set from outside shows at the next Process without a new note.
  EXPECT_FLOAT_EQ(Run(one, kPlaying, 1.0, 0.0f), 0.3f);

  one.SeekFraction(0.5);
  // Seeking one voice must leave the step alone, since it would move for the other voices too.
  EXPECT_EQ(stepper->Step(), 2);
}

TEST_F(PlayerSampleModulationProcessorTest, EnvelopeValuesPerPlayMode) {
  TModulationEnvelopeData envelope;
  envelope.mLength = 16;
  envelope.mPlayMode = 0;
  // An envelope without points answers with the middle, 0.5.
  EXPECT_EQ(envelope.ValueAt(3.0), 0.5f);
  envelope.SetPoints({{4, 0.2f}, {8, 0.6f}, {20, 0.9f}});
  EXPECT_EQ(envelope.ValueAt(1.0), 0.2f);
  // Play mode 0 holds a point's value right up to the next one, so 7.9 still reads the point at 4.
  // Before the first point the first value counts.
  EXPECT_EQ(envelope.ValueAt(7.9), 0.2f);
  EXPECT_EQ(envelope.ValueAt(8.0), 0.6f);
  // A point beyond the length is never reached.
  EXPECT_EQ(envelope.ValueAt(25.0), 0.6f);
  envelope.mPlayMode = 1;
  // Play mode 1 draws a line between the points: position 6 is halfway from 4 to 8 and gives 0.2 +
  // 0.4 / 2 = 0.4. Fractions of a position count as well.
  EXPECT_FLOAT_EQ(envelope.ValueAt(6.0), 0.4f);
  EXPECT_FLOAT_EQ(envelope.ValueAt(5.0), 0.3f);
  EXPECT_FLOAT_EQ(envelope.ValueAt(5.5), 0.35f);
}

// The positions a stepper walks through in `count` steps.
std::vector<double> Walk(TStepper stepper, const TStepper::TShape& shape, double step, int state, int count,
                         bool byTicks) {
  // The stepper is a copy, so the walk leaves the caller's untouched. Positions are noted after
  // each step, so the start itself is not in the list.
  std::vector<double> positions;
  for (int i = 0; i < count; ++i) {
    if (byTicks) {
      stepper.StepByTicks(shape, step, state);
    } else {
      stepper.Step(shape, step, state, false);
    }
    positions.push_back(stepper.mPosition);
  }
  return positions;
}

TEST_F(PlayerSampleModulationProcessorTest, EnvelopeSteppingFollowsSustainAndLoops) {
  constexpr int kOff = TAudioTypes::kLoopModeOff;
  constexpr int kForward = TAudioTypes::kLoopModeForward;
  constexpr int kBackward = TAudioTypes::kLoopModeBackward;
  constexpr int kPingPong = TAudioTypes::kLoopModePingPong;
  struct TWalkCase {
    const char* mName;
    // In order: length, whether a held voice stops at the sustain, sustain position, loop mode,
    // loop start and loop end.
    TStepper::TShape mShape;
    double mStart;
    int mState;
    bool mByTicks;
    std::vector<double> mPositions;
  };
  // Step and StepByTicks differ in a forward loop: over 1..3, Step leaves the end for the position
  // after the start (3, 2, 3), while StepByTicks lands on the start (3, 1, 2, 3). A backward loop
  // jumps from its start to its end and steps on at once, so 5 is not seen again in 3, 2, 4. With
  // looping off, a length of 4 stops at 3.
  const TWalkCase cases[] = {
      {"holding walks to the sustain and waits", {16, true, 3, kForward, 0, 4}, 0.0, kPlaying, false,
       {1, 2, 3, 3, 3}},
      {"a position behind the sustain jumps to it", {16, true, 3, kOff, 0, 4}, 10.0, kPlaying, false, {3, 3}},
      {"released, a forward loop wraps to its start", {16, true, 3, kForward, 1, 3}, 2.0, kReleased, false,
       {3, 2, 3, 2}},
      {"a forward loop with equal borders steps from its start", {16, false, 0, kForward, 4, 4}, 3.0, kPlaying,
       false, {4, 5, 5, 5}},
      {"off stops at the last point", {4, false, 0, kOff, 0, 0}, 1.0, kPlaying, false, {2, 3, 3, 3}},
      {"backward turns at the end and jumps back to it", {16, false, 0, kBackward, 2, 5}, 3.0, kPlaying, false,
       {4, 5, 4, 3, 2, 4, 3}},
      {"ping-pong turns at both borders", {16, false, 0, kPingPong, 2, 5}, 3.0, kPlaying, false,
       {4, 5, 4, 3, 2, 3, 4, 5, 4}},
      {"by ticks: off stops at the last point", {4, false, 0, kOff, 0, 0}, 1.0, kPlaying, true, {2, 3, 3}},
      {"by ticks: forward wraps past its end", {16, false, 0, kForward, 1, 3}, 2.0, kPlaying, true, {3, 1, 2, 3}},
      {"by ticks: holding walks to the sustain", {16, true, 2, kOff, 0, 0}, 0.0, kPlaying, true, {1, 2, 2}},
      {"by ticks: ping-pong", {16, false, 0, kPingPong, 1, 3}, 2.0, kPlaying, true, {3, 2, 1, 2, 3, 2}},
      {"by ticks: backward jumps from its start to its end", {16, false, 0, kBackward, 1, 3}, 2.0, kPlaying, true,
       {3, 2, 1, 2, 1}},
      {"by ticks: holding in a backward loop walks back to the sustain", {16, true, 2, kBackward, 1, 3}, 3.0,
       kPlaying, true, {2, 2}},
  };
  for (const TWalkCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TStepper stepper;
    stepper.mPosition = c.mStart;
    EXPECT_EQ(Walk(stepper, c.mShape, 1.0, c.mState, static_cast<int>(c.mPositions.size()), c.mByTicks),
              c.mPositions);
  }
}

// Skip covers many ticks in one call, so it has to work out both the position and the direction in
// which a loop would have ended up.
TEST_F(PlayerSampleModulationProcessorTest, SkippingWrapsLoopsByTheirLength) {
  struct TSkipCase {
    const char* mName;
    TStepper::TShape mShape;
    double mStart;
    bool mBackwards;
    int mState;
    double mStep;
    double mPosition;
    bool mBackwardsAfter;
  };
  // Looping off clamps to the length itself, 8, where single steps stop one earlier. The forward
  // loop 2..6 is four long: 3 + 9 = 12 lies 10 past its start, and 10 modulo 4 leaves 2, so it
  // ends at 4. The backward loop needs three ticks from 3 up to 6 and spends the remaining two
  // going back to 4.
  const TSkipCase cases[] = {
      {"off clamps to the length", {8, false, 0, TAudioTypes::kLoopModeOff, 0, 0}, 6.5, false, kPlaying, 5.0, 8.0,
       false},
      {"holding stops at the sustain", {16, true, 5, TAudioTypes::kLoopModeForward, 0, 4}, 1.0, false, kPlaying,
       6.0, 5.0, false},
      {"holding backwards waits", {16, true, 5, TAudioTypes::kLoopModeForward, 0, 4}, 1.0, true, kPlaying, 9.0,
       1.0, true},
      {"forward", {16, false, 0, TAudioTypes::kLoopModeForward, 2, 6}, 3.0, false, kReleased, 9.0, 4.0, false},
      {"backward from forward", {16, false, 0, TAudioTypes::kLoopModeBackward, 2, 6}, 3.0, false, kPlaying, 5.0,
       4.0, true},
      // From 3: 6 after 3, 2 after 7, 6 after 11, 2 after 15, forward at 4 after 17.
      {"ping-pong over three lengths ends forward", {16, false, 0, TAudioTypes::kLoopModePingPong, 2, 6}, 3.0,
       false, kPlaying, 17.0, 4.0, false},
      {"ping-pong over two lengths ends backward", {16, false, 0, TAudioTypes::kLoopModePingPong, 2, 6}, 3.0,
       false, kPlaying, 13.0, 4.0, true},
      // From 5 backward: 2 after 3, 6 after 7, 2 after 11, forward at 5 after 14.
      {"ping-pong backward over two lengths and more ends forward",
       {16, false, 0, TAudioTypes::kLoopModePingPong, 2, 6}, 5.0, true, kPlaying, 14.0, 5.0, false},
  };
  for (const TSkipCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TStepper stepper;
    stepper.mPosition = c.mStart;
    stepper.mBackwards = c.mBackwards;
    stepper.Skip(c.mShape, c.mStep, c.mState);
    EXPECT_DOUBLE_EQ(stepper.mPosition, c.mPosition);
    EXPECT_EQ(stepper.mBackwards, c.mBackwardsAfter);
  }
}

TEST_F(PlayerSampleModulationProcessorTest, TheEnvelopeProcessorFadesReleasedVolumeAndClampsAtZero) {
  auto* envelope = new TPlayerSampleEnvelopeModulationDevice();
  envelope->mTempoSynced = true;
  envelope->mTarget = TInstrumentTypes::kModulationTargetVolume;
  envelope->mOperator = TInstrumentTypes::kModulationOperatorMultiply;
  envelope->mDecay = 16384.0f;
  envelope->mEnvelope.mLength = 64;
  // A flat envelope at 1 leaves the release fade as the only thing that can change the result.
  envelope->mEnvelope.SetPoints({{0, 1.0f}, {64, 1.0f}});
  TProcessors::TSlot slot;
  TProcessors::TProcessor& processor = Bind(slot, TProcessors::kEnvelope, envelope);
  // Fades by decay × 2^-16 × count × 2: 0, 0.5, 1.0 (then 0, not -0.5).
  EXPECT_FLOAT_EQ(Run(processor, kPlaying, 1.0, 1.0f), 1.0f);
  // The fade is read before its count moves, so the first released step still has full level. Each
  // further one takes away 16384 / 65536 × 2 = 0.5.
  EXPECT_FLOAT_EQ(Run(processor, kReleased, 1.0, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(Run(processor, kReleased, 1.0, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(Run(processor, kReleased, 1.0, 0.75f), 0.0f);

  TProcessors::TSlot offLayerSlot;
  auto* offLayer = new TPlayerSampleEnvelopeModulationDevice();
  offLayer->mTempoSynced = true;
  offLayer->mTarget = TInstrumentTypes::kModulationTargetVolume;
  offLayer->mOperator = TInstrumentTypes::kModulationOperatorMultiply;
  offLayer->mDecay = 16384.0f;
  offLayer->mEnvelope = envelope->mEnvelope;
  // Bound as a note-off layer, the processor skips the release fade: four released ticks keep full
  // level, where the same settings above reached 0 on the third.
  TProcessors::TProcessor& noteOffVoice = Bind(offLayerSlot, TProcessors::kEnvelope, offLayer, true);
  for (int tick = 0; tick < 4; ++tick) {
    EXPECT_FLOAT_EQ(Run(noteOffVoice, kReleased, 1.0, 1.0f), 1.0f);
  }
  // Without points the value stays.
  offLayer->mEnvelope.SetPoints({});
  EXPECT_FLOAT_EQ(Run(noteOffVoice, kPlaying, 1.0, 0.3f), 0.3f);
}

TEST_F(PlayerSampleModulationProcessorTest, CompatibilityRules) {
  auto make = [&](int target) {
    auto* device = new TPlayerSampleCompatibilityModulationDevice();
    device->mTarget = target;
    device->mEnvelope.mLength = 64;
    device->mEnvelope.SetPoints({{0, 0.75f}, {64, 0.75f}});
    return device;
  };
  TProcessors::TSlot pitchSlot;
  auto* pitch = make(TInstrumentTypes::kModulationTargetPitch);
  pitch->mEnvelopeIsActive = true;
  // The envelope's 0.75 lies above its middle and raises the pitch by 1. The make helper leaves
  // the envelope switched off, so this case turns it on.
  EXPECT_FLOAT_EQ(Run(Bind(pitchSlot, TProcessors::kCompatibility, pitch), kPlaying, 1.0, 5.0f), 6.0f);

  TProcessors::TSlot panningSlot;
  EXPECT_FLOAT_EQ(
      Run(Bind(panningSlot, TProcessors::kCompatibility, make(TInstrumentTypes::kModulationTargetPanning)), kPlaying,
          1.0, 0.2f),
      0.4f);

  TProcessors::TSlot volumeSlot;
  auto* volume = make(TInstrumentTypes::kModulationTargetVolume);
  volume->mLfos[0].mMode = TInstrumentTypes::kModulationLfoSin;
  EXPECT_FLOAT_EQ(Run(Bind(volumeSlot, TProcessors::kCompatibility, volume), kPlaying, 1.0, 0.8f), 0.3f);

  // The LFO waves in single precision, read before the phase moves.
  struct TWaveCase {
    int mMode;
    float mPhase;
    float mExpected;
  } waves[] = {
      {TInstrumentTypes::kModulationLfoPulse, 159.0f, -1.0f},
      {TInstrumentTypes::kModulationLfoPulse, 160.0f, 1.0f},
      {TInstrumentTypes::kModulationLfoSaw, 90.0f, 90.0f * 0.0055555557f - 1.0f},
      {TInstrumentTypes::kModulationLfoSin, 30.0f, std::sin(30.0f * 0.01745319925248623f)},
  };
  // The pulse changes sign at 160 degrees, not at 180. An amplitude of 127 is full scale, so the
  // result on an input of 0 is the bare wave: the saw at 90 degrees gives -0.5 and the sine at 30
  // gives 0.5.
  for (const TWaveCase& wave : waves) {
    SCOPED_TRACE(testing::Message() << wave.mMode << " at " << wave.mPhase);
    auto* device = make(TInstrumentTypes::kModulationTargetPitch);
    device->mLfos[1].mMode = wave.mMode;
    device->mLfos[1].mAmplitude = 127.0f;
    device->mLfos[1].mFrequency = 10.0f;
    TProcessors::TSlot slot;
    auto& processor = static_cast<TProcessors::TCompatibilityProcessor&>(Bind(slot, TProcessors::kCompatibility, device));
    processor.mLfoPhases[1] = wave.mPhase;
    EXPECT_FLOAT_EQ(Run(processor, kPlaying, 1.0, 0.0f), wave.mExpected);
    EXPECT_FLOAT_EQ(device->mLfoDisplays[1].Load(), wave.mExpected);
    // The phase has moved on by the frequency after the read. TLfoProcessor does it the other way
    // round and moves first, so the two must not share one order.
    EXPECT_EQ(processor.mLfoPhases[1], wave.mPhase + 10.0);
  }

  // The release fade of a released voice, unclamped here.
  TProcessors::TSlot fadeSlot;
  auto* fade = make(TInstrumentTypes::kModulationTargetPitch);
  fade->mTarget = TInstrumentTypes::kModulationTargetVolume;
  fade->mEnvelopeIsActive = true;
  fade->mEnvelope.SetPoints({{0, 1.0f}, {64, 1.0f}});
  fade->mEnvelopeDecay = 8192.0f;
  TProcessors::TProcessor& fading = Bind(fadeSlot, TProcessors::kCompatibility, fade);
  // Each counted step takes 8192 / 65536 × 2 = 0.25. The third call has a step of 0: it shows 0.5
  // but does not raise the count, so the fourth shows 0.5 again.
  EXPECT_FLOAT_EQ(Run(fading, kReleased, 1.0, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(Run(fading, kReleased, 1.0, 1.0f), 0.75f);
  EXPECT_FLOAT_EQ(Run(fading, kReleased, 0.0, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(Run(fading, kReleased, 1.0, 1.0f), 0.5f);
}

TEST_F(PlayerSampleModulationProcessorTest, ACopyCarriesKindFlagsAndStateButNoDevice) {
  auto* ahdsr = new TPlayerSampleAhdsrModulationDevice();
  ahdsr->mAttack = 10.0f;
  ahdsr->mTempoSynced = true;
  TProcessors::TSlot slot;
  Bind(slot, TProcessors::kAhdsr, ahdsr, true);
  Run(*slot.Get(), kPlaying, 5.0, 0.0f);
  TProcessors::TSlot copy;
  // The copy takes over the progress of the envelope but not the pointers, so it has to be bound
  // before it can process. The source keeps its own binding.
  copy.CopyFrom(slot);
  ASSERT_NE(copy.Get(), nullptr);
  EXPECT_EQ(copy.Get()->Kind(), TProcessors::kAhdsr);
  EXPECT_EQ(copy.Get()->Device(), nullptr);
  EXPECT_EQ(copy.Get()->Owner(), nullptr);
  EXPECT_TRUE(copy.Get()->mNoteOffLayer);
  EXPECT_EQ(static_cast<TProcessors::TAhdsrProcessor*>(copy.Get())->mTickPosition, 5.0);
  EXPECT_EQ(slot.Get()->Device(), ahdsr);
  // An unknown kind empties the slot, and the processor it held before is gone as well.
  copy.Emplace(static_cast<TProcessors::TKind>(42));
  EXPECT_EQ(copy.Get(), nullptr);
}

TEST_F(PlayerSampleModulationProcessorTest, EveryKindProcessesWithoutAllocating) {
  std::vector<TProcessors::TSlot> slots(10);
  auto* envelope = new TPlayerSampleEnvelopeModulationDevice();
  envelope->mEnvelope.mLength = 16;
  envelope->mEnvelope.SetPoints({{0, 0.0f}, {16, 1.0f}});
  envelope->mLoopMode = TAudioTypes::kLoopModePingPong;
  envelope->mLoopEnd = 8;
  auto* compatibility = new TPlayerSampleCompatibilityModulationDevice();
  compatibility->mEnvelopeIsActive = true;
  compatibility->mEnvelope = envelope->mEnvelope;
  compatibility->mLfos[0].mMode = TInstrumentTypes::kModulationLfoRandom;
  auto* stepper = new TPlayerSampleStepperModulationDevice();
  stepper->mStepAmount = -1;
  stepper->mEnvelope = envelope->mEnvelope;
  auto* lfo = new TPlayerSampleLfoModulationDevice();
  lfo->mMode = TInstrumentTypes::kModulationLfoRandom;
  // The position in this array is the numeric value of the kind, since the loop below casts the
  // index to TKind. A new or moved kind needs the same place here, or a processor would be bound
  // to a device of another type.
  TPlayerSampleModulationDevice* devices[] = {compatibility,
                                              new TPlayerSampleOperandModulationDevice(),
                                              new TPlayerSampleKeyTrackingModulationDevice(),
                                              new TPlayerSampleVelocityTrackingModulationDevice(),
                                              new TPlayerSampleAhdsrModulationDevice(),
                                              envelope,
                                              stepper,
                                              lfo,
                                              new TPlayerSampleFaderModulationDevice(),
                                              new TPlayerSampleAutoAmpModulationDevice()};
  for (int kind = 0; kind < 10; ++kind) {
    // Binding happens before the trap is set, because it may allocate, as mDevices grows with each
    // device.
    Bind(slots[static_cast<std::size_t>(kind)], static_cast<TProcessors::TKind>(kind), devices[kind]);
  }
  float sum = 0.0f;
  // The lambda bounds the realtime scope: it ends before the expectations below run. The count is
  // taken as a difference, so allocations made earlier on this thread do not matter.
  const int64_t allocations = [&] {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (TProcessors::TSlot& slot : slots) {
      TProcessors::TProcessor& processor = *slot.Get();
      processor.NoteOn(60, 100);
      for (int tick = 0; tick < 40; ++tick) {
        // Twenty held and twenty released ticks take each processor through both kinds of path,
        // including loops, release stages and random draws.
        sum += Run(processor, tick < 20 ? kPlaying : kReleased, 1.0, 0.5f);
      }
      processor.Skip(kReleased, 100.0);
      processor.SeekFraction(0.5);
      processor.Reset();
    }
    TProcessors::TSlot copy;
    // Copying a processor, here the AHDSR one at index 4, is held to the same rule as processing.
    copy.CopyFrom(slots[4]);
    return AllocationTrap::ThreadAllocationCount() - before;
  }();
  EXPECT_EQ(allocations, 0);
  // One NaN or infinite output of any kind would carry through the additions and show up here.
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
