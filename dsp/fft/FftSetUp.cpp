#include "dsp/fft/FftSetUp.h"

std::mutex& FftwPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}
