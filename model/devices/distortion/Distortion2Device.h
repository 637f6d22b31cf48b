#pragma once

// TDistortion2Device ("Distortion 2", shown as "Distortion"): one of four waveshaping curves
// ("Razor", "Shape", "Fold", "Shift") driven by "Drive", a high-shelf "Tone" above 1200 Hz
// (0.5 flat, -8 .. +8 dB), a wet and a dry mix, optionally at 8 times the sample rate
// ("Oversample", which adds 15 frames of latency).
//
// Saved members: "Oversample", then "Type", "Drive", "Tone", "WetOut", "DryOut". Resetting to
// the defaults leaves "Oversample" as it is. GUI thread (the file thread while loading).

#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"

class TDistortion2Device : public TEffectDevice {
public:
  enum TCurve : int32_t { kRazor = 0, kShape = 1, kFold = 2, kShift = 3 };

  static TString DeviceName();

  TDistortion2Device();

  TFilterDeviceParameter& Type() const { return *mpType; }
  TFilterDeviceParameter& Drive() const { return *mpDrive; }
  TFilterDeviceParameter& Tone() const { return *mpTone; }
  TFilterDeviceParameter& WetOut() const { return *mpWetOut; }
  TFilterDeviceParameter& DryOut() const { return *mpDryOut; }

  // True: the curves run at 8 times the sample rate.
  TObservableBaseType<bool> mOversample{false};

private:
  TPtr<TFilterDeviceParameter> mpType;
  TPtr<TFilterDeviceParameter> mpDrive;
  TPtr<TFilterDeviceParameter> mpTone;
  TPtr<TFilterDeviceParameter> mpWetOut;
  TPtr<TFilterDeviceParameter> mpDryOut;
};
