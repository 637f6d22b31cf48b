/*
 * Runs FFTW on arrays that the object owns: one pair that callers fill and read, and a second pair
 * that only out-of-place plans write. SetUp has to succeed before a transform does anything, since
 * Forward and Inverse return at once without a plan. One flag, settled while planning, sends both
 * directions either straight through the callers' arrays or through the output pair and
 * CopyOutputBack.
 */
#include "dsp/fft/ComplexFft.h"

#include "base/core/Memory.h"
#include "base/text/ReadableException.h"
#include "base/vector/AlignedVector.h"
#include "dsp/fft/FftSetUp.h"

#include <fftw3.h>

#include <cstring>

void TComplexFft::SetUp(int size) {
  Release();
  const int32_t points = FftPowerOfTwoSize(size);
  if (points == 0) {
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(points) * sizeof(float);
  const auto make = [&] {
    mReal = NewZeroedFftBuffer(bytes);
    mImag = NewZeroedFftBuffer(bytes);
    mOutputReal = NewZeroedFftBuffer(bytes);
    mOutputImag = NewZeroedFftBuffer(bytes);
    fftwf_iodim dimension{points, 1, 1};
    std::lock_guard<std::mutex> lock(FftwPlannerMutex());
    // The split-array interface only transforms forwards; the inverse is the forward transform
    // with real and imaginary parts exchanged on both sides. Both run in place unless FFTW's
    // plan buffers (FftwPlanBuffers): then out of place, into the output arrays.
    mForwardPlan = fftwf_plan_guru_split_dft(1, &dimension, 0, nullptr, mReal, mImag, mReal, mImag, FFTW_ESTIMATE);
    mInversePlan = fftwf_plan_guru_split_dft(1, &dimension, 0, nullptr, mImag, mReal, mImag, mReal, FFTW_ESTIMATE);
    // One flag serves both directions, so a buffering plan in either replaces both. They are
    // destroyed directly because the planner's lock is already held here; DestroyFftwPlans would
    // lock the same non-recursive mutex again.
    if ((mForwardPlan && FftwPlanBuffers(mForwardPlan)) || (mInversePlan && FftwPlanBuffers(mInversePlan))) {
      fftwf_destroy_plan(mForwardPlan);
      fftwf_destroy_plan(mInversePlan);
      mForwardPlan = nullptr;
      mInversePlan = nullptr;
      // FFTW may then use the input arrays as scratch, which loses nothing because CopyOutputBack
      // overwrites them afterwards.
      const unsigned flags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;
      mForwardPlan = fftwf_plan_guru_split_dft(1, &dimension, 0, nullptr, mReal, mImag, mOutputReal, mOutputImag, flags);
      mInversePlan = fftwf_plan_guru_split_dft(1, &dimension, 0, nullptr, mImag, mReal, mOutputImag, mOutputReal, flags);
      mInPlace = false;
    }
  };
  MakeFftSetUp(make, [this] { Release(); }, mForwardPlan, mInversePlan);
  mSize = points;
}

void TComplexFft::Release() {
  DestroyFftwPlans(mForwardPlan, mInversePlan);
  FreeAlignedMemory(mReal);
  FreeAlignedMemory(mImag);
  FreeAlignedMemory(mOutputReal);
  FreeAlignedMemory(mOutputImag);
  mReal = nullptr;
  mImag = nullptr;
  mOutputReal = nullptr;
  mOutputImag = nullptr;
  // SetUp only ever clears this flag, so it must be true again before the next planning.
  mInPlace = true;
  mSize = 0;
}

void TComplexFft::Forward() {
  if (!mForwardPlan) {
    return;
  }
  if (mInPlace) {
    fftwf_execute_split_dft(mForwardPlan, mReal, mImag, mReal, mImag);
    return;
  }
  fftwf_execute_split_dft(mForwardPlan, mReal, mImag, mOutputReal, mOutputImag);
  CopyOutputBack();
}

// Swapping the parts on both sides flips the exponent's sign. With 4 points and only X[1] = 1, the
// plan sees i at index 1 and yields i, 1, -i, -1; swapped back that reads 1, i, -1, -i.
void TComplexFft::Inverse() {
  if (!mInversePlan) {
    return;
  }
  if (mInPlace) {
    fftwf_execute_split_dft(mInversePlan, mImag, mReal, mImag, mReal);
    return;
  }
  fftwf_execute_split_dft(mInversePlan, mImag, mReal, mOutputImag, mOutputReal);
  CopyOutputBack();
}

void TComplexFft::CopyOutputBack() {
  const std::size_t bytes = static_cast<std::size_t>(mSize) * sizeof(float);
  std::memcpy(mReal, mOutputReal, bytes);
  std::memcpy(mImag, mOutputImag, bytes);
}
