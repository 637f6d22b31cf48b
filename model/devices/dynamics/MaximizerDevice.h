#pragma once

// TMaximizerDevice ("Maximizer"): a peak limiter without look-ahead or latency. "Boost" drives
// the signal into a limiter that holds every peak at the threshold and releases with "Peak
// Rel." after isolated transients or "Slow Rel." while the signal stays loud; "Ceiling" scales
// the limited signal.
//
// Saved members after "IsActive": "InputGain" ("Boost"), "Threshold", "TransientRelease"
// ("Peak Rel."), "LongTermRelease" ("Slow Rel."), "Ceiling". The meters, the gain level and
// the peak-release flag (lit while the short release was in use within about 1/8 s) are
// written by the audio side once per block and polled by the views; they are not saved.
//
// GUI thread, except the meters (any thread).

#include "model/devices/EffectDevice.h"
#include "model/devices/dynamics/MeterLevels.h"

#include <atomic>

class TFilterDeviceParameter;

class TMaximizerDevice : public TEffectDevice {
public:
  // "Maximizer", the kind's device name.
  static TString DeviceName();

  TMaximizerDevice();

  TFilterDeviceParameter& InputGain() const { return *mpInputGain; }
  TFilterDeviceParameter& Threshold() const { return *mpThreshold; }
  TFilterDeviceParameter& TransientRelease() const { return *mpTransientRelease; }
  TFilterDeviceParameter& LongTermRelease() const { return *mpLongTermRelease; }
  TFilterDeviceParameter& Ceiling() const { return *mpCeiling; }

  bool PeakReleaseLit() const { return mPeakRelease.load(std::memory_order_relaxed) != 0; }
  void StorePeakRelease(bool lit) { mPeakRelease.store(lit ? 1 : 0, std::memory_order_relaxed); }

  TMeterLevels mInputLevels;
  TMeterLevels mOutputLevels;
  TGainReductionLevel mGainLevel;

private:
  TPtr<TFilterDeviceParameter> mpInputGain;
  TPtr<TFilterDeviceParameter> mpThreshold;
  TPtr<TFilterDeviceParameter> mpTransientRelease;
  TPtr<TFilterDeviceParameter> mpLongTermRelease;
  TPtr<TFilterDeviceParameter> mpCeiling;
  std::atomic<uint8_t> mPeakRelease{0};
};
