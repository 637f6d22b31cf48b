/*
 * Lets one thread switch a player's sample rate while another reads the global ramp-rate factor
 * and advances a ramp. The test checks each factor and ramp value as it is read, and looks at the
 * totals after both threads have joined.
 */
#include "base/core/Ptr.h"
#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/Rampable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

class TRateOnlyPlayer : public TAudioPlayer {
public:
  TRateOnlyPlayer() : TAudioPlayer(44100, 256) {}
  bool IsOutputActive(int) override { return false; }
  void SetNumInputs(int) override {}
  void SetNumOutputs(int) override {}
  // Counts the calls, which shows that each applied rate reaches the player once.
  void SetSampleRate(int) override { ++mRateChanges; }
  void SetBlockSize(int) override {}
  void Process(TBufferList, TBufferList, TBufferList, TBufferList, int, const THostTimeInfo*) override {}
  void PostCommand(TCommand*, int) override {}
  int mRateChanges = 0;
};

// The device-settings thread changes the rate while an audio thread smooths values with the
// factor: every step sees one of the two factors, never a torn value.
TEST(RampRateConcurrencyTest, ApplyingRatesWhileRampsStepIsRaceFree) {
  constexpr int kRateChanges = 20000;
  constexpr int kRampSteps = 100000;
  TPtr<TRateOnlyPlayer> player(new TRateOnlyPlayer());
  int unexpectedFactors = 0;
  float lastValue = 0.0f;
  std::thread audio([&] {
    TRampable<float> ramp;
    ramp.SetTarget(1.0f);
    for (int i = 0; i < kRampSteps; ++i) {
      const float factor = RampRateFactor();
      // The only two valid factors are 44100 / 44100 = 1 and 44100 / 48000 = 0.91875.
      if (factor != 1.0f && factor != 0.91875f) {
        ++unexpectedFactors;
      }
      ramp.Advance();
      if (!(ramp.mCurrent >= 0.0f && ramp.mCurrent <= 1.0f)) {
        ++unexpectedFactors;
      }
    }
    lastValue = ramp.mCurrent;
  });
  std::thread settings([&] {
    for (int i = 0; i < kRateChanges; ++i) {
      // The last index is odd, so the run ends on 44100 and the factor is back at 1.
      player->ApplySampleRate(i % 2 == 0 ? 48000 : 44100);
    }
  });
  // The plain counters are read only after both joins.
  settings.join();
  audio.join();
  EXPECT_EQ(unexpectedFactors, 0);
  EXPECT_EQ(player->mRateChanges, kRateChanges);
  EXPECT_EQ(RampRateFactor(), 1.0f);
  EXPECT_GT(lastValue, 0.0f);
}

}  // namespace
