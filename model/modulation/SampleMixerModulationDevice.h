#pragma once

// TSampleMixerModulationDevice: the fixed head of every modulation set ("Mixer"). Its six
// parameters are the base values of the six targets before the devices at each target modulate
// them; unlike the other kinds they are ordinary automatable parameters. The Mixer has no
// target, operator, polarity or tempo sync, no preset selection, compare presets or custom
// name: its stored form is its on/off parameter, the six values and the pitch range. The names
// of Cutoff and Resonance follow the set's filter.

#include "base/core/Ptr.h"
#include "document/ObservableValue.h"
#include "model/modulation/SampleModulationDevice.h"

class TFilterDeviceParameter;

class TSampleMixerModulationDevice : public TSampleModulationDevice {
public:
  TSampleMixerModulationDevice();

  // The base part, then the pitch range back to 12 semitones.
  void ResetPropertiesToDefaults() override;

  // Panning, Pitch, Cutoff, Resonance, Drive for 1 to 5; Volume for any other target.
  TFilterDeviceParameter* GetParameterForTarget(int target) const;

  TFilterDeviceParameter& Volume() const { return *mpVolume; }
  TFilterDeviceParameter& Panning() const { return *mpPanning; }
  TFilterDeviceParameter& Pitch() const { return *mpPitch; }
  TFilterDeviceParameter& Cutoff() const { return *mpCutoff; }
  TFilterDeviceParameter& Resonance() const { return *mpResonance; }
  TFilterDeviceParameter& Drive() const { return *mpDrive; }

  // Semitones of the Pitch target's full swing; does not mark the preset modified.
  TObservableBaseType<float> mPitchModulationRange{12.0f};

private:
  TPtr<TFilterDeviceParameter> mpVolume;
  TPtr<TFilterDeviceParameter> mpPanning;
  TPtr<TFilterDeviceParameter> mpPitch;
  TPtr<TFilterDeviceParameter> mpCutoff;
  TPtr<TFilterDeviceParameter> mpResonance;
  TPtr<TFilterDeviceParameter> mpDrive;
};
