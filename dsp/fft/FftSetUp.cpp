/*
 * Guards FFTW's planner with one process-wide mutex and supplies the allocation, plan check and
 * clean-up that transform set-ups build on.
 */
#include "dsp/fft/FftSetUp.h"

#include "base/core/Memory.h"
#include "base/vector/AlignedVector.h"

#include <fftw3.h>

#include <cstdlib>
#include <cstring>

std::mutex& FftwPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

float* NewZeroedFftBuffer(std::size_t bytes) {
  auto* buffer = static_cast<float*>(AllocateAlignedMemory(bytes, kVectorAlignment));
  std::memset(buffer, 0, bytes);
  return buffer;
}

void DestroyFftwPlans(fftwf_plan_s*& forward, fftwf_plan_s*& inverse) {
  // With no plan to destroy, the lock is not taken. Callers must not hold it already, as
  // std::mutex is not recursive.
  if (forward || inverse) {
    std::lock_guard<std::mutex> lock(FftwPlannerMutex());
    if (forward) {
      fftwf_destroy_plan(forward);
    }
    if (inverse) {
      fftwf_destroy_plan(inverse);
    }
  }
  forward = nullptr;
  inverse = nullptr;
}

bool FftwPlanBuffers(fftwf_plan_s* plan) {
  char* description = fftwf_sprint_plan(plan);
  if (!description) {
    // A plan without a description counts as buffering, which steers the set-ups to out-of-place
    // plans.
    return true;
  }
  const bool buffers = std::strstr(description, "buf") != nullptr;
  std::free(description);
  return buffers;
}
