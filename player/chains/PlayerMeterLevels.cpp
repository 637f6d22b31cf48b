/*
 * Moves the six meter levels of a stereo signal through load, step and store, and copies them into
 * a document's meter block. Following, decaying and clearing share one helper, which differs only
 * in the step it is handed. Publishing is a separate call, so new levels reach the block only
 * after it.
 */
#include "player/chains/PlayerMeterLevels.h"

#include "model/devices/MeterBlock.h"

#include "dsp/audio/LevelFollowers.h"

namespace {

// Loads the six levels, lets the step follow or decay them, stores them back.
template <class TStep>
void StepPlayerMeterLevels(TPlayerMeterLevels& meters, TStep&& step) {
  // Local pairs let the level followers work on plain floats; the atomics are each read once
  // before the step and written once after it.
  float rms[2] = {meters.mRmsLeft, meters.mRmsRight};
  float fast[2] = {meters.mFastPeakLeft, meters.mFastPeakRight};
  float slow[2] = {meters.mSlowPeakLeft, meters.mSlowPeakRight};
  step(rms, fast, slow);
  meters.mRmsLeft = rms[0];
  meters.mRmsRight = rms[1];
  meters.mFastPeakLeft = fast[0];
  meters.mFastPeakRight = fast[1];
  meters.mSlowPeakLeft = slow[0];
  meters.mSlowPeakRight = slow[1];
}

}  // namespace

void FollowMeterLevels(TPlayerMeterLevels& meters, const float* left, const float* right, int frames,
                       float sampleRate) {
  StepPlayerMeterLevels(meters, [&](float (&rms)[2], float (&fast)[2], float (&slow)[2]) {
    TrackStereoLevels(left, right, frames, sampleRate, rms, fast, slow);
  });
}

void DecayMeterLevels(TPlayerMeterLevels& meters, int frames, float sampleRate) {
  StepPlayerMeterLevels(meters, [&](float (&rms)[2], float (&fast)[2], float (&slow)[2]) {
    // RMS and peaks fall through separate followers, so both calls are needed to decay all six
    // levels.
    DecayStereoRmsLevels(frames, sampleRate, &rms[0], &rms[1]);
    DecayStereoPeakLevels(frames, sampleRate, &fast[0], &fast[1], &slow[0], &slow[1]);
  });
}

void ClearMeterLevels(TPlayerMeterLevels& meters) {
  StepPlayerMeterLevels(meters, [](float (&rms)[2], float (&fast)[2], float (&slow)[2]) {
    rms[0] = rms[1] = fast[0] = fast[1] = slow[0] = slow[1] = 0.0f;
  });
}

bool AreMeterLevelsWatched(const TMeterBlock& block) {
  return block.mMeterViewCount.load(std::memory_order_relaxed) > 0;
}

void PublishMeterLevels(const TPlayerMeterLevels& meters, bool muted, TMeterBlock& block) {
  constexpr auto kRelaxed = std::memory_order_relaxed;
  // Seven independent relaxed stores: a reader may see the left value of this block beside the
  // right value of the previous one.
  block.mRmsLeft.store(meters.mRmsLeft, kRelaxed);
  block.mRmsRight.store(meters.mRmsRight, kRelaxed);
  block.mLevelLeft.store(meters.mFastPeakLeft, kRelaxed);
  block.mLevelRight.store(meters.mFastPeakRight, kRelaxed);
  block.mPeakLeft.store(meters.mSlowPeakLeft, kRelaxed);
  block.mPeakRight.store(meters.mSlowPeakRight, kRelaxed);
  block.mMuted.store(muted ? 1 : 0, kRelaxed);
}
