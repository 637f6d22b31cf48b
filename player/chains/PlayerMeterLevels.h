#pragma once

// TPlayerMeterLevels: the six level meters of a stereo signal on the audio side (RMS, fast and
// slow peak per channel), written on the audio thread and read by the views at any time, each
// value whole (relaxed atomics). The follow and decay steps run the level followers.

#include "player/common/RelaxedAtomic.h"

struct TMeterBlock;

struct TPlayerMeterLevels {
  TRelaxedAtomic<float> mRmsLeft;
  TRelaxedAtomic<float> mRmsRight;
  TRelaxedAtomic<float> mFastPeakLeft;
  TRelaxedAtomic<float> mFastPeakRight;
  TRelaxedAtomic<float> mSlowPeakLeft;
  TRelaxedAtomic<float> mSlowPeakRight;
};

// The meters follow `frames` samples of the signal at the rate. Allocates nothing.
void FollowMeterLevels(TPlayerMeterLevels& meters, const float* left, const float* right, int frames,
                       float sampleRate);
// The meters fall as over `frames` silent samples.
void DecayMeterLevels(TPlayerMeterLevels& meters, int frames, float sampleRate);
// Every value 0.
void ClearMeterLevels(TPlayerMeterLevels& meters);
// Whether a meter view of the document's block is shown; the levels are followed only then.
bool AreMeterLevelsWatched(const TMeterBlock& block);
// The levels go to the document's block that the meter views read: the RMS, the fast peak as the
// level and the slow peak as the held peak, with the muted state. Allocates nothing.
void PublishMeterLevels(const TPlayerMeterLevels& meters, bool muted, TMeterBlock& block);
