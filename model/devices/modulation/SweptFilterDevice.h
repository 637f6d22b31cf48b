#pragma once

// TSweptFilterDevice: what "Chorus 2" and "Flanger 2" share on the document side: the LFO
// "Reset" trigger and the three parameters of the 22-type filter ("Filter Type", "Filter
// Freq.", "Filter Reso.", "Filter Drive"), registered after the device's own parameters; the
// filter-type-changed bang; and the LFO display value the audio side writes after every
// block (and while asleep) for the editor's LFO meter, between −1 and 1, neither saved nor
// observable.
//
// A change of "Filter Type" relabels and reconverts the filter parameters ("Cutoff",
// "Frequency", "Note", ...; the drive is always "Drive") and fires the bang once.
//
// GUI thread, except the display value (any thread, relaxed).

#include "model/devices/modulation/FilterTypeEffectDevice.h"

#include <atomic>

class TFilterDeviceParameter;
class TNonContinuesDeviceParameter;

class TSweptFilterDevice : public TFilterTypeEffectDevice {
public:
  static constexpr float kPi = 3.1415927f;
  static constexpr float kHalfPi = 1.5707964f;

  TNonContinuesDeviceParameter& Reset() const { return *mpReset; }
  TFilterDeviceParameter& FilterDrive() const { return *mpFilterDrive; }

  float LfoDisplayValue() const { return mLfoDisplayValue.load(std::memory_order_relaxed); }
  void SetLfoDisplayValue(float value) { mLfoDisplayValue.store(value, std::memory_order_relaxed); }

protected:
  TSweptFilterDevice(const TString& deviceName, const TString& displayName);
  // Registers "Reset" and the filter parameters after the device's own; then InitTypeName and
  // the filter labels of the current type.
  void AddTriggerAndFilterParameters();
  // The drive is always "Drive".
  void OnFilterTypeApplying() override;

private:
  TPtr<TNonContinuesDeviceParameter> mpReset;
  TPtr<TFilterDeviceParameter> mpFilterDrive;
  std::atomic<float> mLfoDisplayValue{0.0f};
};
