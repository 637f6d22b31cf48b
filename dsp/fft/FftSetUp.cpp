#include "dsp/fft/FftSetUp.h"

#include <fftw3.h>

#include <cstdlib>
#include <cstring>

std::mutex& FftwPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

void DestroyFftwPlans(fftwf_plan_s*& forward, fftwf_plan_s*& inverse) {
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
    return true;
  }
  const bool buffers = std::strstr(description, "buf") != nullptr;
  std::free(description);
  return buffers;
}
