#pragma once

// TRealFft: a transform of N real samples (N a power of two) into N/2 + 1 complex bins, the
// transform of the partitioned convolution. Spectra are N + 2 floats: the bins from DC up to
// and including the Nyquist bin as (real, imaginary) pairs, the imaginary parts of DC and
// Nyquist 0. Both directions run in place on such an array: Forward reads N samples from its
// start and leaves the spectrum, Inverse reads a spectrum and leaves N samples.
//
// The normalisation is chosen at set-up: none, or the forward transform divided by N (so that
// a forward and an unnormalised inverse give the input back).
//
// Set-up allocates and plans (FftSetUp.h): off the audio thread. The transforms allocate
// nothing and may run on any thread, one at a time per object: a transform whose in-place plan
// would buffer (and so allocate while it runs) runs out of place into an array of the object's
// own and is copied back.

#include <cstdint>

struct fftwf_plan_s;

enum class EFftNormalisation : int32_t {
  kDivideForwardByN = 1,
  kNone = 8,
};

class TRealFft {
public:
  TRealFft() = default;
  ~TRealFft() { Release(); }
  TRealFft(const TRealFft&) = delete;
  TRealFft& operator=(const TRealFft&) = delete;

  // Releases what the object holds, stores size and normalisation, sets the transform up and
  // allocates mWork (and an output array of the object's own) with Size() + 2 floats (zeroed).
  // Sizes that are no power of two are cut down to the power of two below them; below 2 nothing
  // is set up. Throws TOutOfMemoryException
  // when the memory cannot be had; the object then holds nothing.
  void SetUp(int size, EFftNormalisation normalisation);
  void Release();

  // In place on Size() + 2 floats. Arrays of any alignment work; those aligned like mWork
  // (16 bytes and more) are transformed where they lie, others through mWork.
  void Forward(float* data);
  void Inverse(float* data);

  int32_t Size() const { return mSize; }
  EFftNormalisation Normalisation() const { return mNormalisation; }

  // Size() + 2 floats of room for the caller, aligned for the vector layer.
  float* mWork = nullptr;

private:
  fftwf_plan_s* mForwardPlan = nullptr;
  fftwf_plan_s* mInversePlan = nullptr;
  // The output of a transform that runs out of place, Size() + 2 floats aligned as mWork.
  float* mOutput = nullptr;
  bool mForwardInPlace = true;
  bool mInverseInPlace = true;
  int32_t mSize = 0;
  EFftNormalisation mNormalisation = EFftNormalisation::kNone;
};
