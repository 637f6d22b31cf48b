#pragma once

// TComplexFft: a complex transform of a power-of-two size on split real and imaginary arrays,
// the transform of the onset analysis and of the log-frequency response. The arrays belong to
// the object; callers fill mReal and mImag and transform them in place. Forward and Inverse
// leave the result unscaled (an inverse of a forward gives the input times the size).
//
// Set-up allocates and plans (FftSetUp.h): off the audio thread. The transforms allocate
// nothing for sizes up to 2^18 (FFTW's plans of larger ones buffer their widest radix while they
// run) and may run on any thread, one at a time per object. Where FFTW's in-place plan would
// buffer (and so allocate while it runs), they run out of place, into output arrays of the
// object's own, and copy the result back.

#include <cstdint>

struct fftwf_plan_s;

class TComplexFft {
public:
  // The normalisation flag of the transform: never any.
  static constexpr int32_t kNoNormalisation = 8;

  TComplexFft() = default;
  ~TComplexFft() { Release(); }
  TComplexFft(const TComplexFft&) = delete;
  TComplexFft& operator=(const TComplexFft&) = delete;

  // Releases what the object holds, then sets a transform up for `size` points (a power of two
  // of at least 2; other sizes are cut down to the power of two below them) with both arrays of
  // that size (and two output arrays of the object's own). Throws TOutOfMemoryException when the
  // memory cannot be had; the object then holds nothing.
  void SetUp(int size);
  // Frees the plans and the arrays; the object holds nothing afterwards.
  void Release();

  // The forward transform X[k] = sum x[n] e^(-2 pi i k n / N) of mReal + i mImag, in place.
  void Forward();
  // The inverse, with e^(+2 pi i k n / N), in place.
  void Inverse();

  int32_t Size() const { return mSize; }
  int32_t Flags() const { return mFlags; }

  float* mReal = nullptr;
  float* mImag = nullptr;

private:
  void CopyOutputBack();

  fftwf_plan_s* mForwardPlan = nullptr;
  fftwf_plan_s* mInversePlan = nullptr;
  // Where the transforms write, Size() floats each, copied back into mReal and mImag.
  float* mOutputReal = nullptr;
  float* mOutputImag = nullptr;
  bool mInPlace = true;
  int32_t mSize = 0;
  int32_t mFlags = kNoNormalisation;
};
