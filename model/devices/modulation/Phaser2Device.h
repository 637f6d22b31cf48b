#pragma once

// TPhaser2Device ("Phaser 2", shown as "Phaser"): per channel a chain of 1 to 36 first-order
// all-pass stages whose common break frequency a sine LFO sweeps between "Floor" and
// "Ceiling" (20 Hz .. 20 kHz on an exponential scale; Floor above Ceiling sweeps the other
// way); the chain's output feeds back to its input, and "Depth" mixes it with the dry signal
// (0.5 is an equal mix). The right LFO runs "Phase" ahead; "Reset" restarts the LFO.
//
// Saved members after "IsActive": "Floor", "Ceilling", "Rate", "Feedback", "Depth",
// "Dephase", "Reset" (no value), "Stages". The LFO display value (−1 .. 1, the audio side
// writes it after every block and while asleep) is neither saved nor observable.
//
// GUI thread, except the display value (any thread, relaxed).

#include "model/devices/EffectDevice.h"

#include <atomic>

class TFilterDeviceParameter;
class TNonContinuesDeviceParameter;

class TPhaser2Device : public TEffectDevice {
public:
  static constexpr int kMaximumStages = 36;

  static TString DeviceName();

  TPhaser2Device();

  TFilterDeviceParameter& Floor() const { return *mpFloor; }
  TFilterDeviceParameter& Ceiling() const { return *mpCeilling; }
  TFilterDeviceParameter& Rate() const { return *mpRate; }
  TFilterDeviceParameter& Feedback() const { return *mpFeedback; }
  TFilterDeviceParameter& Depth() const { return *mpDepth; }
  TFilterDeviceParameter& Dephase() const { return *mpDephase; }
  TNonContinuesDeviceParameter& Reset() const { return *mpReset; }
  TFilterDeviceParameter& Stages() const { return *mpStages; }

  float LfoDisplayValue() const { return mLfoDisplayValue.load(std::memory_order_relaxed); }
  void SetLfoDisplayValue(float value) { mLfoDisplayValue.store(value, std::memory_order_relaxed); }

private:
  TPtr<TFilterDeviceParameter> mpFloor;
  TPtr<TFilterDeviceParameter> mpCeilling;
  TPtr<TFilterDeviceParameter> mpRate;
  TPtr<TFilterDeviceParameter> mpFeedback;
  TPtr<TFilterDeviceParameter> mpDepth;
  TPtr<TFilterDeviceParameter> mpDephase;
  TPtr<TNonContinuesDeviceParameter> mpReset;
  TPtr<TFilterDeviceParameter> mpStages;
  std::atomic<float> mLfoDisplayValue{0.0f};
};
