#pragma once

// TMultitapDevice ("Multitap Delay"): four chained stereo delay taps. Each tap has its own
// delay times (milliseconds, or song lines plus a fraction of a line while " Line Sync" is
// on), input and output levels, feedbacks (optionally crossed between the sides, "Ping
// Pong"), an input from the previous tap, a resonant filter with drive in one of four places
// of the signal path and output pans. "No Panic" clears every tap at once.
//
// Parameter indices follow "IsActive": 1 "No Panic", 2 "Mute Dry", then 22 parameters per tap
// (tap 1 at 3 .. 24, tap 2 at 25 .. 46, ...) in the order of TMultitapKey. These indices and
// the element names ("Panic", "MuteDrySignal", "Tap1DelayLeft" ... "Tap4RSyncOffset") are
// file format. Automation slots stop at tap 2's " Flt Mode".
//
// The Q parameter of each tap is named and shown for its filter type; that follows every
// change of a tap's GUI " Flt Type" value (GUI thread). The tap levels are written by the
// audio side and read by the view.

#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "dsp/converters/FrequencyValueConverter.h"
#include "model/devices/EffectDevice.h"

#include <array>
#include <atomic>
#include <vector>

class TFilterDeviceParameter;
class TNonContinuesDeviceParameter;

// The keys of one tap's parameters, in index order.
enum TMultitapKey : int {
  kMultitapDelayLeft,
  kMultitapDelayRight,
  kMultitapInputAmount,
  kMultitapAmount,
  kMultitapLFeedback,
  kMultitapRFeedback,
  kMultitapInvertFeedback,
  kMultitapPreviousTapInput,
  kMultitapLeftTapPan,
  kMultitapRightTapPan,
  kMultitapFilterMode,
  kMultitapFilterType,
  kMultitapFilterFreq,
  kMultitapFilterResonance,
  kMultitapFilterDrive,
  kMultitapLineSync,
  kMultitapLSetSyncedDelay,
  kMultitapRSetSyncedDelay,
  kMultitapLSyncTime,
  kMultitapRSyncTime,
  kMultitapLSyncOffset,
  kMultitapRSyncOffset,
  kNumberOfMultitapKeys
};

// The resonance a tap's filter of kind k (0 low-pass, 1 high-pass, 3 band-pass, 4 notch)
// receives for the Q parameter's value, and back. Both sides use these, so the shown Q is the
// Q the filter gets.
double MultitapFilterResonance(int kind, double value);
double MultitapFilterResonanceToValue(int kind, double resonance);
// The names of the " Flt Type" values 0 .. 3: "Lowpass", "Highpass", "Bandpass", "Notch".
std::vector<TString> GetMultitapFilterTypeNames();
// The filter kind of a " Flt Type" value: rounded half away from zero, clamped to 0 .. 3.
int MultitapFilterKindOfType(float type);

// 0 .. 1 shown as 0 .. 22.05 kHz along the exponential control curve.
class TMultitapFilterCutoffValueConverter : public TFrequencyValueConverter {
public:
  TMultitapFilterCutoffValueConverter();
};

// Shows the resonance the filter of its kind receives; a typed number is clamped to 0 .. 14
// and mapped back.
class TMultitapFilterQValueConverter : public TValueConverter<float> {
public:
  explicit TMultitapFilterQValueConverter(int kind);

  float ToDisplayValue(float value, const TRange<float>& range) const override;
  float FromDisplayValue(float displayValue, const TRange<float>& range) const override;
  int Kind() const { return mKind; }

private:
  int mKind;
};

class TMultitapDevice : public TEffectDevice {
public:
  static constexpr int kNumberOfTaps = 4;
  static constexpr float kMinimumDelay = 1.0f;
  static constexpr float kMaximumDelay = 5000.0f;

  static TString DeviceName();
  static TString DisplayName();
  // One line of the registered engine in milliseconds within 1 .. 5000; 100 without one.
  static float DefaultDelay();

  TMultitapDevice();

  void ResetPropertiesToDefaults() override;

  TNonContinuesDeviceParameter& Panic() const { return *mpPanic; }
  TFilterDeviceParameter& MuteDrySignal() const { return *mpMuteDrySignal; }
  // tap 0 .. 3.
  TFilterDeviceParameter& TapParameter(int tap, TMultitapKey key) const { return *mTapParameters[key][tap]; }
  TNonContinuesDeviceParameter& TapSyncCommand(int tap, bool leftLine) const;

  TObservableBaseType<int> mVisibleTap{0};
  TObservableBaseType<bool> mVisiblePanel{false};
  // Fired after the Q parameters were renamed and given converters for their filter types.
  TObservableBang mFilterNamesChanged;

  // Written by the audio side, read by the view.
  float TapLevel(int tap) const { return mTapLevels[tap].load(std::memory_order_relaxed); }
  void SetTapLevel(int tap, float level) { mTapLevels[tap].store(level, std::memory_order_relaxed); }

private:
  void UpdateFilterQParameters();

  TPtr<TNonContinuesDeviceParameter> mpPanic;
  TPtr<TFilterDeviceParameter> mpMuteDrySignal;
  std::array<std::array<TPtr<TFilterDeviceParameter>, kNumberOfTaps>, kNumberOfMultitapKeys> mTapParameters;
  std::array<std::atomic<float>, kNumberOfTaps> mTapLevels{};
};
