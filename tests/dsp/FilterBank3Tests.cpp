/*
 * Drives the third filter bank through its setters and process calls, then checks the samples,
 * often bit for bit, or looks into the model the bank holds. Expected audio usually comes from a
 * second bank, fresh or copied, that takes a plainer path to the same result. Most cases use a
 * fixture that pins the global ramp rate factor. Those about the comb's delay lines and about
 * allocation use another, which registers the line pool first and destroys it last; they hold the
 * Audio thread role where lines should come from that pool.
 */
#include "dsp/filters/FilterBank3.h"

#include "base/text/ReadableException.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/Rampable.h"
#include "dsp/filters/va/VA2PoleFilter.h"
#include "dsp/filters/va/VACombFilter.h"
#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"
#include "dsp/filters/va/VADecimatorFilter.h"
#include "dsp/filters/va/VAKorg35Filter.h"
#include "dsp/filters/va/VAMoogLadderFilter.h"
#include "dsp/filters/va/VAVowelFilter.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/TestEnvironment.h"

#include "tests/dsp/DspTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Engine-scale audio: noise of about half full scale.
std::vector<float> BankTestAudio(int count, uint32_t seed) { return DspTestNoise(count, seed, 16000.0f); }

// Compares bit patterns, which is stricter than ==: 0.0 and −0.0 differ here, while NaNs with
// equal bits match. The size test comes first so that memcmp stays inside both buffers.
bool SameSampleBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Puts a ramp into a chosen state by writing its fields, so a test can start it on its way or
// already settled, with current equal to target.
TRampable<float> BankTestRamp(float current, float target, float coefficient) {
  TRampable<float> ramp;
  ramp.mCoefficient = coefficient;
  ramp.mCurrent = current;
  ramp.mTarget = target;
  return ramp;
}

class FilterBank3Test : public ::testing::Test {
protected:
  void SetUp() override {
    // The ramp rate factor is global. It is pinned to 1 so that ramp steps do not depend on what
    // ran before, and TearDown puts the saved value back.
    mSavedFactor = RampRateFactor();
    SetRampRateFactor(1.0f);
  }
  void TearDown() override { SetRampRateFactor(mSavedFactor); }

  static std::unique_ptr<TFilterBank3> MakeBank(int type, double rate = 44100.0) {
    auto bank = std::make_unique<TFilterBank3>();
    // The rate goes in before the type, because a new bank reports a rate of 0 and choosing a type
    // may build a model.
    bank->SetSampleRate(rate);
    bank->SetFilterType(type);
    return bank;
  }

  float mSavedFactor = 1.0f;
};

TEST_F(FilterBank3Test, ANewBankAndTypesWithoutAModelLeaveAudioAlone) {
  // The numbers 1 .. 21 have models. These four cover None, the first number past the end, one
  // further out and a negative one.
  for (const int type : {0, 22, 25, -3}) {
    SCOPED_TRACE(type);
    auto bank = MakeBank(type);
    EXPECT_EQ(bank->FilterType(), type);
    const std::vector<float> input = BankTestAudio(64, 1u);
    std::vector<float> left = input;
    std::vector<float> right = input;
    bank->ProcessBlock(60.0f, 60.0f, 60.0f, left.data(), 64);
    bank->ProcessStereoBlock(60.0f, 60.0f, 60.0f, left.data(), right.data(), 64);
    // Each ramp starts away from its target, so a snap (cutoff ends at 90) and no movement (cutoff
    // stays at 10) can be told apart below.
    TRampable<float> cutoff = BankTestRamp(10.0f, 90.0f, 0.1f);
    TRampable<float> resonance = BankTestRamp(10.0f, 20.0f, 0.1f);
    TRampable<float> drive = BankTestRamp(0.0f, 5.0f, 0.1f);
    bank->ProcessBlockRamped(cutoff, resonance, drive, left.data(), 64);
    bank->ProcessStereoBlockRamped(cutoff, resonance, drive, left.data(), right.data(), 64);
    bank->ProcessSampleLeft(60.0f, 60.0f, 60.0f, &left[0]);
    bank->ProcessSampleRight(60.0f, 60.0f, 60.0f, &right[0]);
    bank->Reset();
    EXPECT_TRUE(SameSampleBits(left, input));
    EXPECT_TRUE(SameSampleBits(right, input));
    // Type 0 snaps the smoothed values to their targets; other types without a model leave them.
    EXPECT_EQ(cutoff.mCurrent, type == 0 ? 90.0f : 10.0f);
    EXPECT_EQ(resonance.mCurrent, type == 0 ? 20.0f : 10.0f);
    EXPECT_EQ(drive.mCurrent, type == 0 ? 5.0f : 0.0f);
  }
  TFilterBank3 fresh;
  EXPECT_EQ(fresh.ReferenceCount(), 0);
  EXPECT_EQ(fresh.SampleRate(), 0.0);
  EXPECT_TRUE(std::all_of(fresh.ModelBytes(), fresh.ModelBytes() + TFilterBank3::kModelStateSize,
                          [](unsigned char b) { return b == 0; }));
}

TEST_F(FilterBank3Test, TypeChangesKeepTheModelWithinAClassAndRebuildItAcrossClasses) {
  auto bank = MakeBank(1);
  std::vector<float> audio = BankTestAudio(256, 2u);
  bank->ProcessBlock(70.0f, 50.0f, 0.0f, audio.data(), 256);
  // Taken as a copy, because later blocks and type changes overwrite the model in place.
  const TVA2PoleChannel running = bank->Model<TVA2PoleFilter>().mState[0];
  ASSERT_NE(running.mS1, 0.0);

  // The current type again: not a byte changes.
  std::vector<unsigned char> before(bank->ModelBytes(), bank->ModelBytes() + TFilterBank3::kModelStateSize);
  bank->SetFilterType(1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), bank->ModelBytes()));

  // LP Clean to HP Clean: the integrators carry over; the next block sets up the high-pass.
  bank->SetFilterType(5);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), bank->ModelBytes()));
  EXPECT_EQ(bank->Model<TVA2PoleFilter>().mState[0].mS1, running.mS1);
  // One sample is enough to trigger the set-up. The type change alone left the bytes as they were,
  // so the high-pass weight is checked only after this call.
  bank->ProcessBlock(70.0f, 50.0f, 0.0f, audio.data(), 1);
  EXPECT_EQ(bank->Model<TVA2PoleFilter>().mWeightHP, 1.0);

  // To LP K35: a fresh model with the bank's levels.
  bank->SetFilterType(2);
  // The model lives in the bank's own storage, so this reference is good only while the type stays
  // in the same class.
  const TVAKorg35Filter& k35 = bank->Model<TVAKorg35Filter>();
  EXPECT_EQ(k35.mState[0].mZ1, 0.0);
  EXPECT_EQ(k35.mState[1].mZ3, 0.0);
  // The two levels are reciprocals and cancel out: 16000 / 32767 ≈ 0.488, and times 32767 that is
  // 16000 again.
  EXPECT_EQ(k35.mOutputLevel, 32767.0);
  EXPECT_EQ(k35.mInputLevel, 1.0 / 32767.0);

  // LP Clean, None, LP Clean: built afresh.
  bank->SetFilterType(1);
  bank->ProcessBlock(70.0f, 50.0f, 0.0f, audio.data(), 256);
  // The memory has to be nonzero here, or the zeros found after the detour through type 0 would
  // prove nothing.
  ASSERT_NE(bank->Model<TVA2PoleFilter>().mState[0].mS1, 0.0);
  bank->SetFilterType(0);
  bank->SetFilterType(1);
  EXPECT_EQ(bank->Model<TVA2PoleFilter>().mState[0].mS1, 0.0);
  EXPECT_EQ(bank->Model<TVA2PoleFilter>().mState[0].mS2, 0.0);

  // 0 and a number outside 1 .. 21 share the class without a model.
  bank->SetFilterType(0);
  bank->SetFilterType(25);
  EXPECT_EQ(bank->FilterType(), 25);
  EXPECT_EQ(FilterBank3ModelClass(25), FilterBank3ModelClass(0));
}

TEST_F(FilterBank3Test, TheSampleRateClearsTheMemoryOnlyWhenItChanges) {
  auto bank = MakeBank(3);
  std::vector<float> audio = BankTestAudio(256, 3u);
  // One buffer serves both channels: samples 0 .. 127 are the left one and 128 .. 255 the right
  // one.
  bank->ProcessStereoBlock(70.0f, 80.0f, 10.0f, audio.data(), audio.data() + 128, 128);
  std::vector<unsigned char> before(bank->ModelBytes(), bank->ModelBytes() + TFilterBank3::kModelStateSize);
  // Setting the rate already in force must leave the running model as it is, down to the byte.
  bank->SetSampleRate(44100.0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), bank->ModelBytes()));
  bank->SetSampleRate(48000.0);
  EXPECT_EQ(bank->SampleRate(), 48000.0);
  EXPECT_FALSE(std::equal(before.begin(), before.end(), bank->ModelBytes()));

  // The next set-up designs for the new rate.
  auto fresh = MakeBank(3, 48000.0);
  std::vector<float> a = BankTestAudio(64, 4u);
  std::vector<float> b = a;
  // A bit-exact match with a bank that has only known 48000 shows two things at once: no memory of
  // the old sound is left, and the coefficients follow the new rate.
  bank->ProcessBlock(70.0f, 80.0f, 10.0f, a.data(), 64);
  fresh->ProcessBlock(70.0f, 80.0f, 10.0f, b.data(), 64);
  EXPECT_TRUE(SameSampleBits(a, b));
}

// A block with the inputs of the one before keeps the set-up; other inputs, another type of
// the class and a return to the first ones set the model up for them: the filter then runs
// as a copy that never left the first ones.
TEST_F(FilterBank3Test, RepeatedInputsKeepTheSetUpAndOthersSetItUpAnew) {
  auto bank = MakeBank(3);
  std::vector<float> audio = BankTestAudio(256, 5u);
  bank->ProcessBlock(70.0f, 50.0f, 0.0f, audio.data(), 192);
  // A snapshot after 192 samples. It keeps the first inputs while the original goes through the
  // changes below.
  const TFilterBank3 stayed(*bank);
  // This reference stays good to the end of the test, since types 3 and 7 share the ladder's class
  // and the model is not rebuilt between them.
  const TVAMoogLadderFilter& ladder = bank->Model<TVAMoogLadderFilter>();
  // A block of length 0 can run the set-up but has no samples with which to advance the filter
  // memory. Negative zero compares equal to the 0 before it, although its bits differ.
  bank->ProcessBlock(70.0f, 50.0f, -0.0f, audio.data(), 0);
  bank->ProcessBlock(70.0f, 50.0f, 20.0f, audio.data(), 0);
  // Drive reaches the model divided by 127, so 20 becomes about 0.157.
  EXPECT_EQ(ladder.mInputs.mInputs[4], 20.0 / 127.0);
  bank->ProcessBlock(70.0f, 50.0f, 0.0f, audio.data(), 0);
  EXPECT_EQ(ladder.mInputs.mInputs[4], 0.0);
  // "HP Moog" runs the ladder's mode 5.
  bank->SetFilterType(7);
  bank->ProcessBlock(70.0f, 50.0f, 0.0f, audio.data(), 0);
  EXPECT_EQ(ladder.mInputs.mInputs[0], 5.0);
  bank->SetFilterType(3);
  bank->ProcessBlock(70.0f, 50.0f, 0.0f, audio.data(), 0);
  EXPECT_EQ(ladder.mInputs.mInputs[0], 0.0);
  TFilterBank3 copy(stayed);
  // The last 64 samples are new to both banks, so each continues from the memory it had after the
  // first 192.
  std::vector<float> a(audio.begin() + 192, audio.end());
  std::vector<float> b = a;
  bank->ProcessBlock(70.0f, 50.0f, 0.0f, a.data(), 64);
  copy.ProcessBlock(70.0f, 50.0f, 0.0f, b.data(), 64);
  EXPECT_TRUE(SameSampleBits(a, b));
}

TEST_F(FilterBank3Test, ResetOnADecimatorTakesTheNextSampleAtOnce) {
  auto bank = MakeBank(15);
  std::vector<float> audio(64, 1000.0f);
  bank->ProcessBlock(0.0f, 0.0f, 0.0f, audio.data(), 64);
  float next = -8000.0f;
  // The decimator is still holding 1000 at this point, so the −8000 passed in comes back as the
  // held value.
  bank->ProcessBlock(0.0f, 0.0f, 0.0f, &next, 1);
  EXPECT_NEAR(next, 1000.0f, 0.01f);
  bank->Reset();
  // The call above wrote its output over this variable, so the input has to be set again.
  next = -8000.0f;
  bank->ProcessBlock(0.0f, 0.0f, 0.0f, &next, 1);
  EXPECT_NEAR(next, -8000.0f, 0.01f);
}

TEST_F(FilterBank3Test, CutoffsMapToHertzNotesAndPositions) {
  struct TCutoffMappingCase {
    float mCutoff;
    double mHertz;
    double mNote;
    double mPosition;
  };
  // With x = cutoff / 127 the rows fit hertz = 40 + 17960 · (100^x − 1) / 99, note = 119 · x and
  // position = x. At 63.5, x is 0.5 and 100^x − 1 is 9, which gives about 1672.7 Hz.
  const TCutoffMappingCase cases[] = {
      {0.0f, 40.0, 0.0, 0.0},
      {63.5f, 40.0 + 17960.0 * 9.0 / 99.0, 59.5, 0.5},
      {127.0f, 18000.0, 119.0, 1.0},
  };
  auto clean = MakeBank(1);
  auto comb = MakeBank(14);
  auto vowel = MakeBank(13);
  for (const TCutoffMappingCase& c : cases) {
    SCOPED_TRACE(c.mCutoff);
    // Silence will do, because only the inputs each model was set up with are examined; a block of
    // one sample is enough to run that set-up.
    float sample = 0.0f;
    clean->ProcessBlock(c.mCutoff, 127.0f, 63.5f, &sample, 1);
    comb->ProcessBlock(c.mCutoff, 127.0f, 63.5f, &sample, 1);
    vowel->ProcessBlock(c.mCutoff, 127.0f, 63.5f, &sample, 1);
    const TVA2PoleFilter& model = clean->Model<TVA2PoleFilter>();
    // The two-pole model has hertz at index 1, followed by sample rate, resonance and drive. The
    // comb and vowel models have their cutoff value at index 0. The hertz tolerance is relative,
    // so it widens with the frequency.
    EXPECT_NEAR(model.mInputs.mInputs[1], c.mHertz, c.mHertz * 1e-4);
    EXPECT_EQ(model.mInputs.mInputs[2], 44100.0);
    EXPECT_EQ(model.mInputs.mInputs[3], 1.0);
    EXPECT_DOUBLE_EQ(model.mInputs.mInputs[4], 0.5);
    EXPECT_DOUBLE_EQ(comb->Model<TVACombFilter>().mInputs.mInputs[0], c.mNote);
    EXPECT_DOUBLE_EQ(vowel->Model<TVAVowelFilter>().mInputs.mInputs[0], c.mPosition);
  }
}

// While any input moves the model is set up every 4 samples with the inputs stepped once per
// sub-block; once all three settle the rest runs in one call with the targets.
TEST_F(FilterBank3Test, RampedBlocksStepTheInputsPerSubBlockOfFour) {
  auto bank = MakeBank(1);
  TRampable<float> cutoff = BankTestRamp(20.0f, 100.0f, 0.1f);
  TRampable<float> resonance = BankTestRamp(30.0f, 40.0f, 0.05f);
  // Drive is settled from the start, yet the other two ramps still move, and that alone keeps the
  // block in short steps.
  TRampable<float> drive = BankTestRamp(0.0f, 0.0f, 0.05f);
  const std::vector<float> input = BankTestAudio(10, 5u);
  std::vector<float> output = input;
  TRampable<float> expectedCutoff = cutoff;
  TRampable<float> expectedResonance = resonance;
  bank->ProcessBlockRamped(cutoff, resonance, drive, output.data(), 10);

  TFilterBank3 reference;
  reference.SetSampleRate(44100.0);
  reference.SetFilterType(1);
  std::vector<float> expected = input;
  int done = 0;
  // Ten samples split into 4, 4 and a short 2. The ramps advance before each piece runs, so even
  // the first samples use a stepped value, and the short last piece still takes a full step.
  for (const int length : {4, 4, 2}) {
    expectedCutoff.Advance();
    expectedResonance.Advance();
    reference.ProcessBlock(expectedCutoff.mCurrent, expectedResonance.mCurrent, 0.0f, expected.data() + done, length);
    done += length;
  }
  EXPECT_EQ(cutoff.mCurrent, expectedCutoff.mCurrent);
  EXPECT_EQ(resonance.mCurrent, expectedResonance.mCurrent);
  EXPECT_EQ(drive.mCurrent, 0.0f);
  EXPECT_TRUE(SameSampleBits(output, expected));

  // Settled: the whole block with the targets.
  TRampable<float> settled = BankTestRamp(90.0f, 90.0f, 0.1f);
  TRampable<float> settledResonance = BankTestRamp(10.0f, 10.0f, 0.1f);
  TRampable<float> settledDrive = BankTestRamp(3.0f, 3.0f, 0.1f);
  std::vector<float> left = BankTestAudio(100, 6u);
  std::vector<float> right = BankTestAudio(100, 7u);
  std::vector<float> expectedLeft = left;
  std::vector<float> expectedRight = right;
  // Copied after the ramped block, so the twin starts from the same filter memory and a difference
  // can come only from the path taken.
  TFilterBank3 twin(*bank);
  bank->ProcessStereoBlockRamped(settled, settledResonance, settledDrive, left.data(), right.data(), 100);
  twin.ProcessStereoBlock(90.0f, 10.0f, 3.0f, expectedLeft.data(), expectedRight.data(), 100);
  EXPECT_TRUE(SameSampleBits(left, expectedLeft));
  EXPECT_TRUE(SameSampleBits(right, expectedRight));
}

TEST_F(FilterBank3Test, SingleSamplesRunOneChannelAndBlocksCarryChannelZeroOver) {
  auto bank = MakeBank(2);
  std::vector<float> audio = BankTestAudio(64, 8u);
  bank->ProcessStereoBlock(60.0f, 60.0f, 0.0f, audio.data(), audio.data() + 32, 32);
  // A copy of the right channel's memory, to show that the single left samples below do not touch
  // it.
  const TVAKorg35Channel right = bank->Model<TVAKorg35Filter>().mState[1];
  for (int i = 0; i < 32; ++i) {
    bank->ProcessSampleLeft(60.0f, 60.0f, 0.0f, &audio[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(std::memcmp(&right, &bank->Model<TVAKorg35Filter>().mState[1], sizeof(right)), 0);
  // A mono block runs channel 0 and leaves its memory in channel 1 as well, so a stereo block that
  // follows starts with both sides alike.
  bank->ProcessBlock(60.0f, 60.0f, 0.0f, audio.data(), 32);
  const TVAKorg35Filter& model = bank->Model<TVAKorg35Filter>();
  EXPECT_EQ(std::memcmp(&model.mState[0], &model.mState[1], sizeof(right)), 0);
}

// Per sample the step keeps double precision throughout; only the vowel and distortion block
// routines round between their passes.
TEST_F(FilterBank3Test, PerSampleEqualsPerBlockForEveryModel) {
  for (int type = 1; type <= 21; ++type) {
    SCOPED_TRACE(type);
    auto block = MakeBank(type);
    auto single = MakeBank(type);
    const std::vector<float> input = BankTestAudio(512, 9u + static_cast<uint32_t>(type));
    std::vector<float> left = input;
    std::vector<float> right = BankTestAudio(512, 99u);
    std::vector<float> stepped = input;
    std::vector<float> steppedRight = right;
    block->ProcessStereoBlock(70.0f, 90.0f, 40.0f, left.data(), right.data(), 512);
    // Left and right samples alternate on one bank, while the other bank gets whole blocks. A
    // channel that disturbed its neighbour's memory would show up here.
    for (std::size_t i = 0; i < input.size(); ++i) {
      single->ProcessSampleLeft(70.0f, 90.0f, 40.0f, &stepped[i]);
      single->ProcessSampleRight(70.0f, 90.0f, 40.0f, &steppedRight[i]);
    }
    // These three types get a tolerance: a sample of 10000 may differ by 0.1 + 0.001. The other
    // types must match to the bit.
    if (type == 13 || type == 16 || type == 17) {
      for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_NEAR(stepped[i], left[i], 1e-5 * std::fabs(left[i]) + 1e-3) << i;
        ASSERT_NEAR(steppedRight[i], right[i], 1e-5 * std::fabs(right[i]) + 1e-3) << i;
      }
    } else {
      EXPECT_TRUE(SameSampleBits(stepped, left));
      EXPECT_TRUE(SameSampleBits(steppedRight, right));
    }
  }
}

// Registers the pool of comb delay lines around each test. The pool is a single shared instance,
// so a bank that holds lines from it must be gone before TearDown.
class FilterBank3CombTest : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    mPool = TVACombFilterDelayLineAllocator::Register();
  }
  void TearDown() override {
    // Pending work is run while the pool still exists. Then the pool goes, and the base fixture
    // last, in the reverse order of SetUp.
    PumpUntilIdle();
    TVACombFilterDelayLineAllocator::DestroyInstance();
    ObservationTest::TearDown();
  }
  // Not owned here: it points at the registered instance and is dangling once DestroyInstance has
  // run.
  TVACombFilterDelayLineAllocator* mPool = nullptr;
};

TEST_F(FilterBank3CombTest, ACombGivesItsLinesBackAndTakesZeroedOnesAgain) {
  // The role must be held before the type is chosen, because a comb built on the Audio role takes
  // its lines from the pool.
  const TScopedThreadRole audioRole(kThreadRoleAudio);
  auto bank = std::make_unique<TFilterBank3>();
  bank->SetSampleRate(44100.0);
  bank->SetFilterType(14);
  // A comb uses two lines, one for each channel, even if only mono blocks follow.
  EXPECT_EQ(mPool->NumLinesInUse(), 2);
  EXPECT_TRUE(bank->Model<TVACombFilter>().LinesFromPool());
  std::vector<float> audio = BankTestAudio(2000, 10u);
  // High resonance and 2000 samples of noise fill the lines, so the zeros found after taking lines
  // again show that they were cleared.
  bank->ProcessBlock(60.0f, 120.0f, 0.0f, audio.data(), 2000);
  bank->SetFilterType(0);
  // Leaving the comb's class gives both lines back at once; the bank does not keep them for a
  // later return.
  EXPECT_EQ(mPool->NumLinesInUse(), 0);
  bank->SetFilterType(14);
  EXPECT_EQ(mPool->NumLinesInUse(), 2);
  const TVACombFilter& comb = bank->Model<TVACombFilter>();
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_TRUE(std::all_of(comb.Line(channel), comb.Line(channel) + TVACombFilter::kLineLength,
                            [](float v) { return v == 0.0f; }));
  }
  // Destroying the bank while it is still a comb must return the lines too.
  bank.reset();
  EXPECT_EQ(mPool->NumLinesInUse(), 0);
}

TEST_F(FilterBank3CombTest, ACombWithoutMemoryLeavesTheBankAtNone) {
  TFilterBank3 bank;
  bank.SetSampleRate(44100.0);
  bank.SetFilterType(1);
  {
    // Memory is exhausted only inside this block, so the second attempt at the end of the test can
    // succeed.
    const TestEnvironment::TScopedExhaustedMemory exhausted;
    EXPECT_THROW(bank.SetFilterType(14), TOutOfMemoryException);
  }
  // After the failure the bank holds neither the old type 1 nor the requested 14. It falls back to
  // None, which has no model and passes audio through.
  EXPECT_EQ(bank.FilterType(), 0);
  std::vector<float> audio = BankTestAudio(16, 11u);
  const std::vector<float> input = audio;
  bank.ProcessBlock(60.0f, 60.0f, 0.0f, audio.data(), 16);
  EXPECT_TRUE(SameSampleBits(audio, input));
  bank.SetFilterType(14);
  EXPECT_EQ(bank.FilterType(), 14);
}

TEST_F(FilterBank3CombTest, NoOperationOfAnyTypeAllocatesOnTheAudioRole) {
  const TScopedThreadRole audioRole(kThreadRoleAudio);
  // The vectors and banks are created before the realtime scope opens, since building them
  // allocates. Being declared earlier, they are also released after that scope has closed.
  std::vector<std::unique_ptr<TFilterBank3>> banks;
  for (int type = 0; type < 22; ++type) {
    banks.push_back(std::make_unique<TFilterBank3>());
    banks.back()->SetSampleRate(44100.0);
  }
  std::vector<float> left = BankTestAudio(256, 12u);
  std::vector<float> right = BankTestAudio(256, 13u);
  const AllocationTrap::TScopedRealtimeThread realtime;
  // The count is per thread and may already be above zero, so only the difference at the end
  // matters.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (int type = 0; type < 22; ++type) {
    TFilterBank3& bank = *banks[static_cast<std::size_t>(type)];
    // A change to Comb on the Audio role takes pool lines.
    bank.SetFilterType(type);
    // These ramps start far from their targets, so the ramped calls take the path that sets the
    // model up every few samples. The stereo call continues from where the mono call left them.
    TRampable<float> cutoff = BankTestRamp(10.0f, 110.0f, 0.05f);
    TRampable<float> resonance = BankTestRamp(5.0f, 100.0f, 0.05f);
    TRampable<float> drive = BankTestRamp(0.0f, 60.0f, 0.05f);
    bank.ProcessBlock(50.0f, 60.0f, 10.0f, left.data(), 256);
    bank.ProcessStereoBlock(60.0f, 70.0f, 20.0f, left.data(), right.data(), 256);
    bank.ProcessBlockRamped(cutoff, resonance, drive, left.data(), 256);
    bank.ProcessStereoBlockRamped(cutoff, resonance, drive, left.data(), right.data(), 256);
    bank.ProcessSampleLeft(80.0f, 10.0f, 5.0f, &left[0]);
    bank.ProcessSampleRight(81.0f, 11.0f, 6.0f, &right[0]);
    bank.Reset();
  }
  // Changes within a class.
  banks[1]->SetFilterType(5);
  // The loop above has already given each bank the type of its own index, so this goes from 16 to
  // 17 and the next line from 18 to 21, both without a change of model.
  banks[16]->SetFilterType(17);
  banks[18]->SetFilterType(21);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

}  // namespace
