/*
 * Converts a whole signal in one go by driving libresample in a loop until the requested length is
 * filled. The result stays in mOutput until the next conversion replaces it.
 */
#include "dsp/fir/ImpulseResponseResampler.h"

#include <libresample.h>

#include <algorithm>
#include <climits>
#include <cmath>

// The equal lower and upper limits fix the converter to this one ratio. A null handle is kept, and
// conversions then give silence of the requested length.
TImpulseResponseResampler::TImpulseResponseResampler(float ratio)
    : mRatio(ratio), mHandle(resample_open(1, ratio, ratio)) {}

TImpulseResponseResampler::~TImpulseResponseResampler() {
  if (mHandle != nullptr) {
    resample_close(mHandle);
  }
}

void TImpulseResponseResampler::Resample(const float* samples, int count) {
  // Rounds up, so that a fractional last sample is kept: 3 samples at ratio 1.5 give 5.
  const int64_t length = count > 0 ? static_cast<int64_t>(std::ceil(static_cast<double>(count) * mRatio)) : 0;
  ResampleToLength(samples, count, length);
}

void TImpulseResponseResampler::ResampleToLength(const float* samples, int64_t count, int64_t length) {
  mOutput.assign(static_cast<std::size_t>(std::max<int64_t>(length, 0)), 0.0f);
  if (mHandle == nullptr || length <= 0) {
    return;
  }
  constexpr int kSilenceBlock = 4096;
  constexpr int kCallsWithoutProgress = 16;
  // The library takes a non-const input pointer, hence the copy.
  std::vector<float> input(samples, samples + std::max<int64_t>(count, 0));
  std::vector<float> silence(kSilenceBlock, 0.0f);
  int64_t consumed = 0;
  int64_t produced = 0;
  int idleCalls = 0;
  while (produced < length && idleCalls < kCallsWithoutProgress) {
    const bool inInput = consumed < static_cast<int64_t>(input.size());
    float* in = inInput ? input.data() + consumed : silence.data();
    const int inCount = inInput ? static_cast<int>(std::min<int64_t>(int64_t(input.size()) - consumed, INT_MAX))
                                : kSilenceBlock;
    const int outCount = static_cast<int>(std::min<int64_t>(length - produced, INT_MAX));
    int used = 0;
    // The last-block flag stays 0 even at the end of the input; the silence that follows pushes
    // the filter's tail out instead.
    const int written = resample_process(mHandle, mRatio, in, inCount, 0, &used, mOutput.data() + produced, outCount);
    if (written < 0) {
      break;
    }
    if (inInput) {
      consumed += used;
    }
    produced += written;
    // Input taken without output counts as progress, but silence taken does not, so a stalled
    // converter ends the loop after 16 idle calls.
    idleCalls = written > 0 || (inInput && used > 0) ? 0 : idleCalls + 1;
  }
}
