#pragma once

// TCombDevice ("Comb Filter"): the older stereo feedback comb filter, kept so that old songs
// play as before. Its delay follows a normalised frequency position (20 .. 11025 Hz on an
// exponential curve), with a feedback amount, separate wet and dry gains and the glide speed
// "Inertia" of delay and feedback.
//
// Saved members after "IsActive": "Frequency", "Feedback", "Inertia", "WetOut", "DryOut".
// Songs that stored the frequency in hertz are converted when they load. No old binary chunk
// exists for this kind.
//
// GUI thread.

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

// "Comb Filter", the device and display name of the legacy comb and the display name of its
// successor.
TString CombFilterDeviceName();

class TCombDevice : public TEffectDevice {
public:
  static TString DeviceName();

  TCombDevice();

  TFilterDeviceParameter& Frequency() const { return *mpFrequency; }
  TFilterDeviceParameter& Feedback() const { return *mpFeedback; }
  TFilterDeviceParameter& Inertia() const { return *mpInertia; }
  TFilterDeviceParameter& WetOut() const { return *mpWetOut; }
  TFilterDeviceParameter& DryOut() const { return *mpDryOut; }

private:
  TPtr<TFilterDeviceParameter> mpFrequency;
  TPtr<TFilterDeviceParameter> mpFeedback;
  TPtr<TFilterDeviceParameter> mpInertia;
  TPtr<TFilterDeviceParameter> mpWetOut;
  TPtr<TFilterDeviceParameter> mpDryOut;
};
