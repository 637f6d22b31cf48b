#pragma once

// TLofiRandom: the noise source of the LofiMat devices. Each device keeps its own 31-bit state
// with the recurrence s = (1103515245 s + 12345) mod 2^31, seeded from the process-wide seed
// when the audio device is made, so that devices on different mixing threads neither race on
// one integer nor make each other's noise depend on scheduling.
//
// Owned by one audio device; nothing here allocates.

#include "base/system/RandomSeed.h"

#include <cstdint>

struct TLofiRandom {
  // The next uniform value state / (2^31 - 1), in 0 .. 1.
  float Draw() {
    mState = NextRandomSeed(mState);
    return static_cast<float>(static_cast<double>(mState) * 4.656612875245797e-10);
  }

  // Takes the process-wide seed and steps it, so that the next device starts elsewhere.
  void Seed() {
    mState = RandomSeed() & 0x7FFFFFFFu;
    DrawRandomUnit();
  }

  uint32_t mState = 0;
};
