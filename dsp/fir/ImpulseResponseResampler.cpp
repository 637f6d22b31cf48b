#include "dsp/fir/ImpulseResponseResampler.h"

#include <libresample.h>

#include <cmath>

TImpulseResponseResampler::TImpulseResponseResampler(float ratio)
    : mRatio(ratio), mHandle(resample_open(1, ratio, ratio)) {}

TImpulseResponseResampler::~TImpulseResponseResampler() {
  if (mHandle != nullptr) {
    resample_close(mHandle);
  }
}

void TImpulseResponseResampler::Resample(const float* samples, int count) {
  const int outCount = count > 0 ? static_cast<int>(std::ceil(static_cast<double>(count) * mRatio)) : 0;
  mOutput.assign(static_cast<std::size_t>(outCount), 0.0f);
  if (mHandle == nullptr || outCount == 0) {
    return;
  }
  // The converter takes a non-const input it does not write.
  std::vector<float> input(samples, samples + count);
  int used = 0;
  resample_process(mHandle, mRatio, input.data(), count, 1, &used, mOutput.data(), outCount);
}
