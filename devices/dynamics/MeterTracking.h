#pragma once

// What the dynamics devices share on the audio side: the block meters (RMS, fast and held peak
// of both channels of a signal, in TMeterLevels order, followed over a block or decayed over a
// silent one), their dB law and the detector and bypass of the look-ahead compressors. Audio
// role; allocates nothing.

#include "dsp/DspConstants.h"
#include "dsp/audio/LevelFollowers.h"
#include "dsp/audio/SampleDelayLine.h"
#include "model/devices/dynamics/MeterLevels.h"

#include <cmath>
#include <utility>

class TDspDevice;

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

// dB to gain in single precision, as the dynamics devices take their settings: exactly 1 at
// 0 dB, nothing at -200 dB and below.
inline float DynamicsDecibelsToGain(float decibels) {
  if (decibels == 0.0f) {
    return 1.0f;
  }
  return decibels > -200.0f ? static_cast<float>(std::exp(decibels * kDecibelsToNaturalLog)) : 0.0f;
}

// What a look-ahead compressor does while bypassed: its meters fall as over silence, the audio
// only runs through the delay lines, and the gain meter shows no reduction.
inline void BypassLookAheadCompressor(float* left, float* right, int frames, float rate, TSampleDelayLine& leftDelay,
                                      TSampleDelayLine& rightDelay, float (&inputLevels)[TMeterLevels::kCount],
                                      float (&outputLevels)[TMeterLevels::kCount],
                                      TMeterLevels& inputMeter, TMeterLevels& outputMeter,
                                      TGainReductionLevel& gainLevel) {
  DecayMeterLevels(frames, rate, inputLevels);
  inputMeter.Store(inputLevels);
  leftDelay.Process(left, left, frames);
  rightDelay.Process(right, right, frames);
  gainLevel.Store(TGainReductionLevel::kNoReduction);
  DecayMeterLevels(frames, rate, outputLevels);
  outputMeter.Store(outputLevels);
}

// What a look-ahead compressor's detector hears of a block: the frames a side-chain sender wrote
// at the block's place in the chain's sub-block, else the block itself. Their levels go to the
// input meter. Answers the detector's left and right frames.
std::pair<const float*, const float*> MeteredDetectorInput(TDspDevice& device, const float* left, const float* right,
                                                           int frames, float rate,
                                                           float (&inputLevels)[TMeterLevels::kCount],
                                                           TMeterLevels& inputMeter);
