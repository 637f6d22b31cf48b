#pragma once

// TLofiSampleHold: the sample-and-hold of both LofiMat generations. The phase counts samples
// towards the hold period; reaching it wraps the phase (fmod, so fractional periods keep their
// remainder) and captures. While the device is bypassed or asleep the phase runs on by whole
// blocks, and a wrap there forgets the held pair, so that waking never replays a stale capture.
// Playback start puts the phase one sample before the period: the next sample captures.
//
// Owned by one audio device and used on its thread; nothing here allocates.

#include <cmath>

struct TLofiSampleHold {
  // One sample on: true when it captures (the caller then sets the held pair).
  bool Advance() {
    mPhase += 1.0;
    if (mPhase >= mPeriod) {
      mPhase = std::fmod(mPhase, mPeriod);
      return true;
    }
    return false;
  }

  void AdvanceIdle(int frames) {
    mPhase += frames;
    if (mPhase >= mPeriod) {
      mPhase = std::fmod(mPhase, mPeriod);
      Forget();
    }
  }

  void OnPlaybackStarted() { mPhase = mPeriod - 1.0; }
  void Forget() {
    mHeldLeft = 0.0f;
    mHeldRight = 0.0f;
  }

  double mPhase = 0.0;
  double mPeriod = 1.0;
  float mHeldLeft = 0.0f;
  float mHeldRight = 0.0f;
};
