#pragma once

// TStereoSweepLfo: the LFO pair of the swept modulation devices (chorus, flanger, phaser): two
// recursive sines, the right one `mPhaseOffset` radians ahead of the left, and the LFO phase
// (radians, kept below 2π) as book-keeping that moves on at block ends by the nominal rate.
// Between restarts the oscillators run free, one step per frame; a restart re-aligns them to
// the phase, so rate and offset changes continue the sweep without a jump.
//
// Audio role (the owner's).

#include "dsp/filters/RecursiveSineOscillator.h"

class TNonContinuesDeviceParameter;

class TStereoSweepLfo {
public:
  static constexpr double kTwoPi = 6.283185307179586;

  // A start in cycles, or −1 to keep the LFO phase.
  void Restart(double start, int sampleRate);
  // The phase moved on by `frames` at the rate, wrapped below 2π; the oscillators stay.
  void Advance(int frames, int sampleRate);
  double NextLeft() { return mLeft.Next(); }
  double NextRight() { return mRight.Next(); }

  float mRate = 1.0f;
  float mPhaseOffset = 0.0f;
  double mPhase = 0.0;
  TRecursiveSineOscillator mLeft;
  TRecursiveSineOscillator mRight;
};

// The "Reset" trigger: a value other than −1 (by more than 0.0001) restarts the pair at
// value / 255 of a cycle and puts the trigger back to −1 without a notification. False for the
// idle value.
bool ApplyLfoResetTrigger(TNonContinuesDeviceParameter& trigger, float value, TStereoSweepLfo& lfo, int sampleRate);
