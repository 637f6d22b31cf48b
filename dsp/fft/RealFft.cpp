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
  try {
    mWork = static_cast<float*>(AllocateAlignedMemory(bytes, kVectorAlignment));
    std::memset(mWork, 0, bytes);
    fftwf_complex* spectrum = reinterpret_cast<fftwf_complex*>(mWork);
    std::lock_guard<std::mutex> lock(FftwPlannerMutex());
    mForwardPlan = fftwf_plan_dft_r2c_1d(points, mWork, spectrum, FFTW_ESTIMATE);
    mInversePlan = fftwf_plan_dft_c2r_1d(points, spectrum, mWork, FFTW_ESTIMATE);
  } catch (...) {
    Release();
    throw;
  }
  if (!mForwardPlan || !mInversePlan) {
    Release();
    throw TOutOfMemoryException();
  }
  mSize = points;
}

void TRealFft::Release() {
  DestroyFftwPlans(mForwardPlan, mInversePlan);
  FreeAlignedMemory(mWork);
  mWork = nullptr;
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
  float* target = RealFftRunsInPlace(data, mWork) ? data : mWork;
  if (target != data) {
    std::memcpy(target, data, static_cast<std::size_t>(mSize) * sizeof(float));
  }
  fftwf_execute_dft_r2c(mForwardPlan, target, reinterpret_cast<fftwf_complex*>(target));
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
  float* target = RealFftRunsInPlace(data, mWork) ? data : mWork;
  if (target != data) {
    std::memcpy(target, data, floats * sizeof(float));
  }
  fftwf_execute_dft_c2r(mInversePlan, reinterpret_cast<fftwf_complex*>(target), target);
  if (target != data) {
    std::memcpy(data, target, static_cast<std::size_t>(mSize) * sizeof(float));
  }
}
