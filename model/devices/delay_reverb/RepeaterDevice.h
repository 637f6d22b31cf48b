#pragma once

// TRepeaterDevice ("Repeater"): a beat repeat. While "Mode" is not Off the audio side records
// the input from the moment it was switched on and loops the first note length of it: a whole
// note divided by 2^(8 x "Divisor") (whole steps only in Even, Triplet and Dotted), taken at the
// end of each repeat or, with "Sync" on Lines, also at the next pattern line. Twenty-four
// momentary trigger parameters ("1/1" .. "1/128", the same with " triplet" and " dotted") pick
// a mode and divisor like a pad grid; only their MIDI mappings are saved.
//
// Saved members after "IsActive": "Mode", "Divisor", "Hold", "SyncMode", "MidiTrigger0" ..
// "MidiTrigger23". Parameter indices: Mode 1, Divisor 2, Sync 3, trigger i at 4 + i.
//
// The song-playing flag is written by the audio side and read by the editor (relaxed atomic).
// GUI thread otherwise.

#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"

#include <array>
#include <atomic>

class TRepeaterDevice;

// The Divisor's pattern values: 0x00, 0x20 .. 0xE0 select 1/1, 1/2 .. 1/128 in the stepped modes.
class TRepeaterDeviceDivisorParameter : public TFilterDeviceParameter {
public:
  TRepeaterDeviceDivisorParameter();
  // trunc(value x 256) within 0 .. 255.
  unsigned ValueToPatternValue(float value) const override;
  // pattern value / 256 within 0 .. 1.
  float PatternValueToValue(unsigned patternValue) const override;
};

// A pad: no automation slot but MIDI-mappable, momentary (pressed above 0.5); its value and
// visualisation are not saved.
class TRepeaterMidiTriggerParameter : public TFilterDeviceParameter {
public:
  explicit TRepeaterMidiTriggerParameter(int index);
  // "1/" 2^(index mod 8), then " triplet" (8 .. 15) or " dotted" (16 .. 23).
  static TString TriggerName(int index);
};

// The Divisor as a note length: "1 / 16" in the stepped modes, "1 / 16.00" in Free and Off,
// decided by the device's Mode audio value. Reads "8", "1/8", "/8" or "1 / 8" (all 0.375).
class TRepeaterDeviceDivisorConverter : public TValueConverter<float> {
public:
  explicit TRepeaterDeviceDivisorConverter(TRepeaterDevice* device);
  TString ValueToString(float value, const TRange<float>& range) const override;
  // False for a text that gives no number above 0; the value is not clamped.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

private:
  TWeakPtr<TRepeaterDevice> mpDevice;
};

class TRepeaterDevice : public TEffectDevice {
public:
  static constexpr int kNumberOfTriggers = 24;
  enum TMode : int { kModeOff = 0, kModeFree = 1, kModeEven = 2, kModeTriplet = 3, kModeDotted = 4 };
  enum TSyncMode : int { kSyncRepeats = 0, kSyncLines = 1 };

  // "Repeater", device name and display name of the kind.
  static TString DisplayName();

  TRepeaterDevice();

  TFilterDeviceParameter& Mode() const { return *mpMode; }
  TFilterDeviceParameter& Divisor() const { return *mpDivisor; }
  TFilterDeviceParameter& SyncMode() const { return *mpSyncMode; }
  TFilterDeviceParameter& MidiTrigger(int index) const { return *mpMidiTriggers[static_cast<std::size_t>(index)]; }

  // The pads latch while on; switching it off switches the repeater off.
  TObservableBaseType<bool> mHold{true};

  // Written by the audio side, read by the editor's pad grid. Any thread.
  bool SongIsPlaying() const { return mSongIsPlaying.load(std::memory_order_relaxed); }
  void SetSongIsPlaying(bool playing) { mSongIsPlaying.store(playing, std::memory_order_relaxed); }

private:
  TPtr<TFilterDeviceParameter> mpMode;
  TPtr<TFilterDeviceParameter> mpDivisor;
  TPtr<TFilterDeviceParameter> mpSyncMode;
  std::array<TPtr<TFilterDeviceParameter>, kNumberOfTriggers> mpMidiTriggers;
  std::atomic<bool> mSongIsPlaying{false};
};
