#pragma once

// What the transform set-ups of TComplexFft and TRealFft share.
//
// FFTW's planner (making and destroying plans) is not thread-safe: every plan of the process is
// made and destroyed under one lock, and always with FFTW_ESTIMATE, so that planning never runs
// test transforms. Plans are made when a transform is set up, never on the audio thread;
// executing a plan (the new-array calls) needs no lock.

#include "base/text/ReadableException.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

std::mutex& FftwPlannerMutex();

struct fftwf_plan_s;
// Destroys both plans (null ones are skipped) under the planner's lock and nulls them.
void DestroyFftwPlans(fftwf_plan_s*& forward, fftwf_plan_s*& inverse);

// Whether a plan takes a solver that buffers its data (its description, fftwf_sprint_plan, names
// one: "dft-buffered", "rdft2-buffered", "dftw-genericbuf" and the like). FFTW chooses those for
// transforms in place, and they allocate their buffers while the plan runs: the set-ups plan
// such transforms out of place instead.
bool FftwPlanBuffers(fftwf_plan_s* plan);

// A zero-filled array of `bytes` for a set-up, aligned for the vector code; freed with
// FreeAlignedMemory. Throws TOutOfMemoryException.
float* NewZeroedFftBuffer(std::size_t bytes);

// Runs `make` (a set-up's allocations and plans; it may throw) and returns when both plans were
// made. Otherwise `release` frees what was made, and the call throws: what `make` threw, or
// TOutOfMemoryException for a plan FFTW did not make.
template <class TMake, class TRelease>
void MakeFftSetUp(TMake make, TRelease release, fftwf_plan_s* const& forward, fftwf_plan_s* const& inverse) {
  try {
    make();
  } catch (...) {
    release();
    throw;
  }
  if (!forward || !inverse) {
    release();
    throw TOutOfMemoryException();
  }
}

// The transform size that a set-up makes of a requested size: the power of two of the requested
// size's highest set bit (the number of times it can be halved before it reaches 1); 0 for
// sizes below 2, which no transform takes.
inline int32_t FftPowerOfTwoSize(int size) {
  if (size < 2) {
    return 0;
  }
  int32_t order = 0;
  while ((size >> (order + 1)) != 0) {
    ++order;
  }
  return int32_t{1} << order;
}
