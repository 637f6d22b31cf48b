#pragma once

// TStutterDevice ("Stutter"): the older stutter, kept so that songs using it play. It cuts the
// input into capture windows and replays the first 1/"Repeat" of each window inside it, each
// replay crossfading in. The window is free ("Skew", 1 .. 1000 ms) or a fraction 1/1 .. 1/16 of
// a beat aligned to the song's beats ("Cycle"), after "Mode". The buffer parameter follows
// Mode: it is renamed and gets the matching converter, and the buffer-mode-changed bang tells
// the editor.
//
// Saved members after "IsActive": "Divisor" (Repeat), "Buffer", "Wet", "Dry", "Mode". No old
// binary chunk. GUI thread.

#include "document/Observable.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"

// n of the Cycle "1/n beats" for the buffer value v: trunc((1 - v) x 15 + 1), taken with a
// margin of 1e-4 so that the value a typed "1/n" gives shows and plays n again (in float the
// product falls just below the whole number: 0.8 would give 3, not 4).
int StutterCycleDivisor(float value);

// Repeat: "Original" at 1 (or below), "2.500 times" above; typed 1 means one repeat (1.00001).
class TStutterDivisorValueConverter : public TValueConverter<float> {
public:
  TStutterDivisorValueConverter();
  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};

// Skew: v^2 x 999 + 1 milliseconds.
class TStutterFreeBufferValueConverter : public TValueConverter<float> {
public:
  TStutterFreeBufferValueConverter();
  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};

// Cycle: "1 beat" or "1/n beats" with n = trunc((1 - v) x 15 + 1).
class TStutterSyncBufferValueConverter : public TValueConverter<float> {
public:
  TStutterSyncBufferValueConverter();
  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};

// Repeat's pattern values: the high nibble whole repeats, the low nibble sixteenths.
class TStutterDivisorDeviceParameter : public TFilterDeviceParameter {
public:
  TStutterDivisorDeviceParameter();
  unsigned ValueToPatternValue(float value) const override;
  float PatternValueToValue(unsigned patternValue) const override;
};

// The window length: "Skew" with the Free converter, or "Cycle" with the Sync one.
class TStutterBufferDeviceParameter : public TFilterDeviceParameter {
public:
  TStutterBufferDeviceParameter();
  // 0 Free, otherwise Sync.
  void SetSyncMode(int mode);
  int SyncMode() const { return mSyncMode; }

private:
  int mSyncMode = 0;
};

class TStutterDevice : public TEffectDevice {
public:
  enum TMode : int { kModeFree = 0, kModeSync = 1 };

  // "Stutter", device name and display name of the kind.
  static TString DisplayName();

  TStutterDevice();

  // The buffer parameter follows the Mode audio value; then the bang fires.
  void UpdateBufferMode();

  TFilterDeviceParameter& Divisor() const { return *mpDivisor; }
  TStutterBufferDeviceParameter& Buffer() const { return *mpBuffer; }
  TFilterDeviceParameter& Wet() const { return *mpWet; }
  TFilterDeviceParameter& Dry() const { return *mpDry; }
  TFilterDeviceParameter& Mode() const { return *mpMode; }
  // Code 3 after the buffer parameter was renamed; not saved.
  TObservableBang& BufferModeChangedObservable() { return mBufferModeChanged; }

private:
  TPtr<TFilterDeviceParameter> mpDivisor;
  TPtr<TStutterBufferDeviceParameter> mpBuffer;
  TPtr<TFilterDeviceParameter> mpWet;
  TPtr<TFilterDeviceParameter> mpDry;
  TPtr<TFilterDeviceParameter> mpMode;
  TObservableBang mBufferModeChanged;
};
