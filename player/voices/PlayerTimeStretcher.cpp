#include "player/voices/PlayerTimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// Silence in and out per call of the clearing stretch.
constexpr int kClearingChunkFrames = 512;
// The clearing stretch in input blocks of the made stretcher (1024 frames at 44.1 kHz): its
// phases come back to those of silence after 2.1 of them at 32 to 48 kHz, 2.7 at 22.05 kHz and
// 1.8 at 96 and 192 kHz (the stretcher resets them after a run of silent analysis windows);
// three hold at every rate.
constexpr int kClearingBlocks = 3;

constexpr std::array<float, kClearingChunkFrames> kSilence{};

}  // namespace

TPlayerTimeStretcher::TPlayerTimeStretcher(int sampleRate, int options)
    : mpStretcher(std::make_unique<RubberBand::RubberBandStretcher>(static_cast<std::size_t>(std::max(sampleRate, 1)),
                                                                    2, options, 1.0, 1.0)),
      mOptions(options),
      mClearingFrames(kClearingBlocks * static_cast<int>(mpStretcher->getSamplesRequired())) {
  // The warming: the stretcher sizes its output buffer for the greatest time ratio it has been
  // set to and never shrinks it, so that a note at a ratio up to the warmed one never resizes
  // it on the audio thread. No frame goes through the stretcher: it stays as made.
  mpStretcher->setTimeRatio(kWarmedTimeRatio);
  mpStretcher->setTimeRatio(1.0);
}

TPlayerTimeStretcher::~TPlayerTimeStretcher() = default;

void TPlayerTimeStretcher::Reset() {
  RubberBand::RubberBandStretcher& stretcher = *mpStretcher;
  stretcher.reset();
  stretcher.setTimeRatio(1.0);
  stretcher.setPitchScale(1.0);
  using Options = RubberBand::RubberBandStretcher::Options;
  constexpr Options kTransients = RubberBand::RubberBandStretcher::OptionTransientsCrisp |
                                  RubberBand::RubberBandStretcher::OptionTransientsMixed |
                                  RubberBand::RubberBandStretcher::OptionTransientsSmooth;
  constexpr Options kDetector = RubberBand::RubberBandStretcher::OptionDetectorCompound |
                                RubberBand::RubberBandStretcher::OptionDetectorPercussive |
                                RubberBand::RubberBandStretcher::OptionDetectorSoft;
  constexpr Options kPhase = RubberBand::RubberBandStretcher::OptionPhaseLaminar |
                             RubberBand::RubberBandStretcher::OptionPhaseIndependent;
  constexpr Options kFormant = RubberBand::RubberBandStretcher::OptionFormantShifted |
                               RubberBand::RubberBandStretcher::OptionFormantPreserved;
  constexpr Options kPitch = RubberBand::RubberBandStretcher::OptionPitchHighSpeed |
                             RubberBand::RubberBandStretcher::OptionPitchHighQuality |
                             RubberBand::RubberBandStretcher::OptionPitchHighConsistency;
  const Options made = static_cast<Options>(mOptions);
  stretcher.setTransientsOption(made & kTransients);
  stretcher.setDetectorOption(made & kDetector);
  stretcher.setPhaseOption(made & kPhase);
  stretcher.setFormantOption(made & kFormant);
  stretcher.setPitchOption(made & kPitch);
  // The clearing stretch: silence in, its stretch thrown away.
  std::array<float, kClearingChunkFrames> leftOut;
  std::array<float, kClearingChunkFrames> rightOut;
  const float* silence[2] = {kSilence.data(), kSilence.data()};
  float* out[2] = {leftOut.data(), rightOut.data()};
  for (int fed = 0; fed < mClearingFrames; fed += kClearingChunkFrames) {
    stretcher.process(silence, static_cast<std::size_t>(std::min(kClearingChunkFrames, mClearingFrames - fed)), false);
    for (int available = stretcher.available(); available > 0; available = stretcher.available()) {
      stretcher.retrieve(out, static_cast<std::size_t>(std::min(available, kClearingChunkFrames)));
    }
  }
  stretcher.reset();
  mStretchedState.Reset();
}
