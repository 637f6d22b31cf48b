#pragma once

// Notes rendered straight through a time stretcher of the song's pool, set as a voice sets it:
// the tests of the stretcher's reset and of the pool's cleaning compare a note on a used
// stretcher with the same note on a new one.

#include "player/voices/PlayerTimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace time_stretcher_notes {

// Real-time processing, no threading, short window: the options of the song's pool.
inline constexpr int kOptions = RubberBand::RubberBandStretcher::OptionProcessRealTime |
                                RubberBand::RubberBandStretcher::OptionThreadingNever |
                                RubberBand::RubberBandStretcher::OptionWindowShort;
inline constexpr std::size_t kBlock = 256;

struct TStretch {
  double mTimeRatio;
  double mPitchScale;
  // Crisp transients and the compound detector (the percussive mode), or smooth transients
  // and the soft detector.
  bool mPercussive;
};

// Decaying tone bursts, one every 2756 frames.
inline float Burst(unsigned frame) {
  const unsigned inBurst = frame % 2756;
  return 0.3f * std::exp(-static_cast<float>(inBurst) / 600.0f) *
         std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(frame) / 44100.0f);
}

// A note of `frames` frames of the bursts from `offset` on through the stretcher: its left
// output until the stretcher has nothing more.
inline std::vector<float> RenderNote(TPlayerTimeStretcher& player, const TStretch& stretch, unsigned frames,
                                     unsigned offset) {
  using RubberBand::RubberBandStretcher;
  RubberBandStretcher& stretcher = player.Stretcher();
  stretcher.setDetectorOption(stretch.mPercussive ? RubberBandStretcher::OptionDetectorCompound
                                                  : RubberBandStretcher::OptionDetectorSoft);
  stretcher.setPhaseOption(RubberBandStretcher::OptionPhaseIndependent);
  stretcher.setTransientsOption(stretch.mPercussive ? RubberBandStretcher::OptionTransientsCrisp
                                                    : RubberBandStretcher::OptionTransientsSmooth);
  stretcher.setPitchScale(stretch.mPitchScale);
  stretcher.setTimeRatio(stretch.mTimeRatio);
  std::vector<float> left(4096), right(4096), outLeft(4096), outRight(4096);
  std::vector<float> rendered;
  unsigned position = 0;
  for (int call = 0; call < 10000; ++call) {
    const std::size_t wanted = std::clamp<std::size_t>(stretcher.getSamplesRequired(), 1, kBlock);
    std::size_t got = 0;
    for (; got < wanted && position < frames; ++got, ++position) {
      left[got] = Burst(position + offset);
      right[got] = 0.5f * left[got];
    }
    const float* input[2] = {left.data(), right.data()};
    stretcher.process(input, got, position >= frames);
    int available = stretcher.available();
    for (; available > 0; available = stretcher.available()) {
      float* output[2] = {outLeft.data(), outRight.data()};
      const std::size_t taken = stretcher.retrieve(
          output, std::min<std::size_t>(static_cast<std::size_t>(available), outLeft.size()));
      rendered.insert(rendered.end(), outLeft.begin(), outLeft.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    if (available < 0) {
      break;
    }
  }
  return rendered;
}

}  // namespace time_stretcher_notes
