/*
 * Filters one or two channels with a shared set of taps and a separate history for each channel.
 * SetBand replaces the taps between blocks, while the process calls advance the histories, so
 * either can change without disturbing the other.
 */
#include "dsp/fir/LinearPhaseFir.h"

#include "base/vector/VectorArithmetic.h"
#include "dsp/fir/KaiserFirDesign.h"

#include <cstddef>

namespace {

// A negative count gives empty vectors instead of a huge unsigned size.
std::size_t LinearPhaseFirVectorSize(int numTaps) { return numTaps > 0 ? static_cast<std::size_t>(numTaps) : 0; }

}  // namespace

TLinearPhaseFir::TLinearPhaseFir(int numTaps)
    : mNumTaps(numTaps),
      mDelayLeft(LinearPhaseFirVectorSize(numTaps)),
      mDelayRight(LinearPhaseFirVectorSize(numTaps)),
      mTaps(LinearPhaseFirVectorSize(numTaps)),
      mWork(LinearPhaseFirVectorSize(numTaps)) {}

void TLinearPhaseFir::SetBand(double lowEdge, double highEdge, double sampleRate, double attenuationDb) {
  // Makes repeated calls with unchanged settings cheap. The comparison is exact, so the slightest
  // change in a value causes a new design.
  if (lowEdge == mLowFrequency && highEdge == mHighFrequency && sampleRate == mSampleRate &&
      attenuationDb == mAttenuation) {
    return;
  }
  mLowFrequency = lowEdge;
  mHighFrequency = highEdge;
  mSampleRate = sampleRate;
  mAttenuation = attenuationDb;
  DesignKaiserBandPass(mTaps.data(), mNumTaps, sampleRate, lowEdge, highEdge, attenuationDb);
}

void TLinearPhaseFir::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) {
  if (count <= 0) {
    return;
  }
  ProcessChannel(inLeft, outLeft, mDelayLeft.data(), count);
  ProcessChannel(inRight, outRight, mDelayRight.data(), count);
}

void TLinearPhaseFir::ProcessMono(const float* in, float* out, int count) {
  if (count > 0) {
    // The right history is left as it was, so a return to stereo resumes from older samples unless
    // the lines are cleared.
    ProcessChannel(in, out, mDelayLeft.data(), count);
  }
}

void TLinearPhaseFir::ForgetDesign() {
  // A rate of 0 matches no real one, so the next SetBand cannot take the early return. The taps
  // themselves stay in use until then.
  mSampleRate = 0.0;
  mLowFrequency = 0.0;
  mHighFrequency = 0.0;
  mAttenuation = 0.0;
}

void TLinearPhaseFir::ClearDelayLines() {
  for (float& sample : mDelayLeft) {
    sample = 0.0f;
  }
  for (float& sample : mDelayRight) {
    sample = 0.0f;
  }
}

void TLinearPhaseFir::ProcessChannel(const float* input, float* output, float* delayLine, int count) {
  VectorCopy(input, output, count);
  // Filters in place on the copy made above. mWork serves both channels, so they must run one
  // after the other.
  VectorFirFilter(mTaps.data(), mNumTaps, output, count, delayLine, mWork.data());
}
