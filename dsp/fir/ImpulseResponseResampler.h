#pragma once

// TImpulseResponseResampler: brings a stored impulse response to the current sample rate
// before it is loaded into a convolution engine, and a sample's frames to another rate in the
// sample editor, with libresample's high-quality converter at a fixed ratio (new rate / old
// rate). Allocates: off the audio thread.

#include <cstdint>
#include <vector>

class TImpulseResponseResampler {
public:
  explicit TImpulseResponseResampler(float ratio);
  ~TImpulseResponseResampler();
  TImpulseResponseResampler(const TImpulseResponseResampler&) = delete;
  TImpulseResponseResampler& operator=(const TImpulseResponseResampler&) = delete;

  // Converts the whole input into ceil(count x ratio) samples, as ResampleToLength does.
  void Resample(const float* samples, int count);
  // Converts the whole input into exactly `length` samples. The converter may give fewer than
  // asked in one call and holds back what its filter has not yet seen the end of, so the calls
  // go on, fed with silence after the input, until all are there; a converter that stops
  // giving anything leaves the rest silent.
  void ResampleToLength(const float* samples, int64_t count, int64_t length);

  const std::vector<float>& Output() const { return mOutput; }

private:
  float mRatio;
  void* mHandle;
  std::vector<float> mOutput;
};
