#include "dsp/fft/RealFft.h"

#include "base/core/Memory.h"
#include "base/text/ReadableException.h"
#include "base/vector/AlignedVector.h"
#include "dsp/fft/FftSetUp.h"

#include <fftw3.h>

#include <cstring>

void TRealFft::SetUp(int size, EFftNormalisation normalisation) {
  Release();
  mNormalisation = normalisation;
  const int32_t points = FftPowerOfTwoSize(size);
  if (points == 0) {
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(points + 2) * sizeof(float);
  const auto make = [&] {
    mWork = NewZeroedFftBuffer(bytes);
    mOutput = NewZeroedFftBuffer(bytes);
    fftwf_complex* spectrum = reinterpret_cast<fftwf_complex*>(mWork);
    std::lock_guard<std::mutex> lock(FftwPlannerMutex());
    // Each runs in place unless FFTW's plan for that buffers (FftwPlanBuffers): then out of
    // place, into mOutput. For most sizes FFTW's plan out of place takes the same solvers without
    // the buffer and gives the same result to the bit (not for the inverse of 2^17 points and of
    // 2^20 and more, whose plans differ).
    mForwardPlan = fftwf_plan_dft_r2c_1d(points, mWork, spectrum, FFTW_ESTIMATE);
    if (mForwardPlan && FftwPlanBuffers(mForwardPlan)) {
      fftwf_destroy_plan(mForwardPlan);
      mForwardPlan = fftwf_plan_dft_r2c_1d(points, mWork, reinterpret_cast<fftwf_complex*>(mOutput), FFTW_ESTIMATE);
      mForwardInPlace = false;
    }
    mInversePlan = fftwf_plan_dft_c2r_1d(points, spectrum, mWork, FFTW_ESTIMATE);
    if (mInversePlan && FftwPlanBuffers(mInversePlan)) {
      fftwf_destroy_plan(mInversePlan);
      mInversePlan = fftwf_plan_dft_c2r_1d(points, spectrum, mOutput, FFTW_ESTIMATE);
      mInverseInPlace = false;
    }
  };
  MakeFftSetUp(make, [this] { Release(); }, mForwardPlan, mInversePlan);
  mSize = points;
}

void TRealFft::Release() {
  DestroyFftwPlans(mForwardPlan, mInversePlan);
  FreeAlignedMemory(mWork);
  FreeAlignedMemory(mOutput);
  mWork = nullptr;
  mOutput = nullptr;
  mForwardInPlace = true;
  mInverseInPlace = true;
  mSize = 0;
}

namespace {

// A plan made on mWork runs on another array only when that array has the same SIMD alignment.
bool RealFftRunsInPlace(float* data, float* work) {
  return fftwf_alignment_of(data) == fftwf_alignment_of(work);
}

}  // namespace

void TRealFft::Forward(float* data) {
  if (!mForwardPlan) {
    return;
  }
  const std::size_t floats = static_cast<std::size_t>(mSize) + 2;
  float* source = RealFftRunsInPlace(data, mWork) ? data : mWork;
  if (source != data) {
    std::memcpy(source, data, static_cast<std::size_t>(mSize) * sizeof(float));
  }
  float* target = mForwardInPlace ? source : mOutput;
  fftwf_execute_dft_r2c(mForwardPlan, source, reinterpret_cast<fftwf_complex*>(target));
  if (mNormalisation == EFftNormalisation::kDivideForwardByN) {
    const float scale = 1.0f / static_cast<float>(mSize);
    for (std::size_t i = 0; i < floats; ++i) {
      target[i] *= scale;
    }
  }
  if (target != data) {
    std::memcpy(data, target, floats * sizeof(float));
  }
}

void TRealFft::Inverse(float* data) {
  if (!mInversePlan) {
    return;
  }
  const std::size_t floats = static_cast<std::size_t>(mSize) + 2;
  float* source = RealFftRunsInPlace(data, mWork) ? data : mWork;
  if (source != data) {
    std::memcpy(source, data, floats * sizeof(float));
  }
  float* target = mInverseInPlace ? source : mOutput;
  fftwf_execute_dft_c2r(mInversePlan, reinterpret_cast<fftwf_complex*>(source), target);
  if (target != data) {
    std::memcpy(data, target, static_cast<std::size_t>(mSize) * sizeof(float));
  }
}
