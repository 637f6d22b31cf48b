#pragma once

// The block meters of the dynamics devices: RMS, fast and held peak of both channels of a
// signal, in TMeterLevels order, followed over a block or decayed over a silent one. Audio
// role; allocates nothing.

#include "dsp/audio/LevelFollowers.h"
#include "model/devices/dynamics/MeterLevels.h"

inline void TrackMeterLevels(const float* left, const float* right, int frames, float rate, float* levels) {
  TrackRmsLevel(left, frames, rate, &levels[TMeterLevels::kRmsLeft]);
  TrackRmsLevel(right, frames, rate, &levels[TMeterLevels::kRmsRight]);
  TrackPeakLevels(left, frames, rate, &levels[TMeterLevels::kFastPeakLeft], &levels[TMeterLevels::kHeldPeakLeft]);
  TrackPeakLevels(right, frames, rate, &levels[TMeterLevels::kFastPeakRight], &levels[TMeterLevels::kHeldPeakRight]);
}

inline void DecayMeterLevels(int frames, float rate, float* levels) {
  DecayRmsLevel(frames, rate, &levels[TMeterLevels::kRmsLeft]);
  DecayRmsLevel(frames, rate, &levels[TMeterLevels::kRmsRight]);
  DecayPeakLevels(frames, rate, &levels[TMeterLevels::kFastPeakLeft], &levels[TMeterLevels::kHeldPeakLeft]);
  DecayPeakLevels(frames, rate, &levels[TMeterLevels::kFastPeakRight], &levels[TMeterLevels::kHeldPeakRight]);
}
