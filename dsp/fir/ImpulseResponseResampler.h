#pragma once

// TImpulseResponseResampler: brings a stored impulse response to the current sample rate
// before it is loaded into a convolution engine, with libresample's high-quality converter at
// a fixed ratio (new rate / old rate). Allocates: off the audio thread.

#include <vector>

class TImpulseResponseResampler {
public:
  explicit TImpulseResponseResampler(float ratio);
  ~TImpulseResponseResampler();
  TImpulseResponseResampler(const TImpulseResponseResampler&) = delete;
  TImpulseResponseResampler& operator=(const TImpulseResponseResampler&) = delete;

  // Converts the whole input in one call into ceil(count x ratio) samples (cleared first, so a
  // tail the converter leaves unwritten stays silent).
  void Resample(const float* samples, int count);

  const std::vector<float>& Output() const { return mOutput; }

private:
  float mRatio;
  void* mHandle;
  std::vector<float> mOutput;
};
