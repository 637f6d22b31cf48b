#pragma once

// TLineInDevice ("#Line Input", short "#Line-In"): brings one stereo input of the audio driver
// into a device chain, scaled by its volume and panning, and meters it for its editor.
//
// Saved members after "IsActive": "InputChannel" (the input pair, -1 none), "InputChannelMode"
// ("L", "R", "L+R"), "InputLatencyMode" ("Live Recording Mode", "MIDI Return Mode"), then the
// parameters "Panning" and "Volume" (0 to +6 dB). A new device takes the first input when the
// driver runs and has one.
//
// While the driver runs the device keeps its input valid: a loaded input past the driver's
// inputs becomes the last one; across a driver change the input chosen before it stays when it
// still exists, else the last input is taken, and none chosen becomes the first once inputs
// exist. A driver that stops leaves no input (-1).
//
// The meter values are the audio side's: six levels (RMS, first and second peak, left and
// right; engine scale) and a clip flag, written by the processing thread and read and partly
// cleared by the view without a lock. A torn or stale value only shows on the meter.
//
// GUI thread, except the meter values.

#include "document/ObservableEnum.h"
#include "model/AudioTypes.h"
#include "model/devices/EffectDevice.h"

#include <cstdint>

class TFilterDeviceParameter;

class TLineInDevice : public TEffectDevice {
public:
  enum TInputLatencyMode : int {
    kLiveRecordingMode = 0,
    kMidiReturnMode = 1,
  };
  // +6 dB.
  static constexpr float kMaximumVolume = 1.9952623f;

  enum TMeterValue : int {
    kMeterRmsLeft = 0,
    kMeterRmsRight,
    kMeterPeakLeft,
    kMeterPeakRight,
    kMeterSecondPeakLeft,
    kMeterSecondPeakRight,
    kMeterValueCount
  };

  static TString DeviceName();
  // The two parameters the line input and the ReWire input share.
  static TPtr<TFilterDeviceParameter> MakePanningParameter();
  static TPtr<TFilterDeviceParameter> MakeVolumeParameter();

  TLineInDevice();
  ~TLineInDevice() override;

  // Modes outside their names go back to their defaults; the input channel is kept valid.
  void OnAfterLoading(bool succeeded) override;

  TFilterDeviceParameter& Panning() const { return *mpPanning; }
  TFilterDeviceParameter& Volume() const { return *mpVolume; }

  // ---- the meter (any thread)
  float MeterValue(TMeterValue which) const;
  void SetMeterValue(TMeterValue which, float value);
  void ClearMeterValues();
  bool IsClipped() const;
  void SetClipped();
  // The view's reset: both second peaks and the clip flag.
  void ResetMeterPeaks();

  TObservableBaseType<int> mInputChannel{-1};
  TObservableEnum<TAudioTypes::TChannelMixMode> mInputChannelMode{TAudioTypes::kChannelMixLeftAndRight};
  TObservableEnum<TInputLatencyMode> mInputLatencyMode{kLiveRecordingMode};

private:
  void OnAudioDeviceChanged(TObservable* sender, int code);

  TPtr<TFilterDeviceParameter> mpPanning;
  TPtr<TFilterDeviceParameter> mpVolume;
  float mMeterValues[kMeterValueCount] = {};
  uint8_t mClipFlag = 0;
  // The input chosen before a driver change; -1 outside one.
  int mRememberedInputChannel = -1;
};

template <>
struct TEnumValueNames<TLineInDevice::TInputLatencyMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Live Recording Mode", "MIDI Return Mode"};
    return kNames;
  }
};
