/*
 * Builds a delay with several identical taps, each a full set of delay, feedback, pan, filter and
 * sync parameters kept in a grid addressed by key and tap. A key table supplies the display name
 * and the saved name of each grid cell, so construction and registration can loop over the taps.
 * The filter's Q control stores a plain position from 0 to 14, and the conversion functions turn
 * it into a resonance that depends on the filter type. A change of any tap's filter type therefore
 * runs UpdateFilterQParameters, which renews the Q names and converters and then tells the
 * observers.
 */
#include "model/devices/delay_reverb/MultitapDevice.h"

#include "document/NamingRules.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/delay_reverb/DelayDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using TParameter = TFilterDeviceParameter;

// Serves as the upper end of both the stored Q position and the displayed resonance. The two
// scales below are derived from it, so changing it alone would bend the curves away from their end
// points.
constexpr double kMultitapMaximumQ = 14.0;
// 14^0.25 / 14: the band-pass Q falls from 14 at the bottom of the range to 0 at its top.
constexpr double kMultitapBandQScale = 0.13816688716197636;
// 14^3: the notch Q rises from 0.001 to 14.
constexpr double kMultitapNotchQScale = 2744.0;

// The suffix completes the name shown to the user and the key completes the name used in the
// document, so a label can be reworded without touching saved songs.
struct TMultitapKeyInfo {
  const char* mSuffix;
  const char* mKey;
};

// Indexed by TMultitapKey, so the rows must keep the order of that enum. A missing row would still
// compile, leaving null pointers that MultitapTapText cannot append to a string.
constexpr TMultitapKeyInfo kMultitapKeys[kNumberOfMultitapKeys] = {
    {" Dly Left", "DelayLeft"},
    {" Dly Right", "DelayRight"},
    {" In. Amnt", "InputAmount"},
    {" Amount", "Amount"},
    {" L Feedback", "LFeedback"},
    {" R Feedback", "RFeedback"},
    {" Ping Pong", "InvertFeedback"},
    {" Prev. In.", "PreviousTapInput"},
    {" L Pan", "LeftTapPan"},
    {" R Pan", "RightTapPan"},
    {" Flt Mode", "FilterMode"},
    {" Flt Type", "FilterType"},
    {" Flt Freq.", "FilterFreq"},
    {" Flt Q", "FilterResonance"},
    {" Flt Drv.", "FilterDrive"},
    {" Line Sync", "LineSync"},
    {" Sync L DelayTime", "LSetSyncedDelay"},
    {" Sync R DelayTime", "RSetSyncedDelay"},
    {" L Sync Time", "LSyncTime"},
    {" R Sync Time", "RSyncTime"},
    {" L Offset", "LSyncOffset"},
    {" R Offset", "RSyncOffset"},
};

// Taps count from 0 in code and from 1 in text: tap 0 gives "T1 Flt Q" as a display name and
// "Tap1FilterResonance" as a saved name.
TString MultitapTapText(int tap, const char* prefix, const char* suffix) {
  return TString((std::string(prefix) + std::to_string(tap + 1) + suffix).c_str());
}

TValueConverter<float>* NewMultitapMillisecondsConverter() {
  auto* converter = new TValueConverter<float>(TRange<float>(TMultitapDevice::kMinimumDelay,
                                                             TMultitapDevice::kMaximumDelay),
                                               TString(u"ms"), TString(), TString(u"%.2f"), TString(u"%g"));
  converter->SetSteps(0.1f, 1.0f);
  return converter;
}

TValueConverter<float>* NewMultitapFeedbackConverter() {
  return new TValueConverter<float>(TRange<float>(-100.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"),
                                    TString(u"%g"));
}

// A name's position in the list stands for the parameter value, so the list needs one entry for
// each whole step of the parameter's range.
TValueConverter<float>* NewMultitapEnumConverter(const std::vector<TString>& names) {
  TStringDeque list(names.begin(), names.end());
  return new TEnumValueConverter<float>(list);
}

TPtr<TParameter> MakeMultitapParameter(const TString& name, float minimum, float maximum, float defaultValue,
                                       TParameter::TParameterType type, TParameter::TParameterPolarity polarity,
                                       TValueConverter<float>* converter = nullptr) {
  return MakeDeviceParameter(name, minimum, maximum, defaultValue, type, polarity, TParameter::kDeviceOnly,
                             converter);
}

}  // namespace

// Turns the stored position into the filter's Q. For the band-pass kinds position 1 gives 14 - 1 /
// 0.138 = about 6.76. For the notch, position 7 gives 2401 / 2744 = 0.875. Kinds 0 and 1 ignore
// the position and use 1 / sqrt(2), the Q of a Butterworth filter without a resonance peak.
double MultitapFilterResonance(int kind, double value) {
  // A negative base with the exponent 0.25 would give NaN, so positions below 0 count as 0.
  const double x = std::max(0.0, value);
  switch (kind) {
    case 0:
    case 1:
      return 0.7071067811865476;
    case 2:
    case 3:
      return kMultitapMaximumQ - std::pow(x, 0.25) / kMultitapBandQScale;
    case 4:
      // The floor keeps the Q above zero. Positions below about 1.29 all end at 0.001.
      return std::max(0.001, std::pow(x, 4.0) / kMultitapNotchQScale);
    default:
      return value;
  }
}

// Inverts the curves: band-pass Q 6.76 leads back to position 1 and notch Q 0.875 to position 7.
// Notch positions under the 0.001 floor cannot be recovered, as 0.001 leads back to about 1.29.
// Kinds 0 and 1 have a constant Q and nothing to invert, so the number passes through unchanged.
double MultitapFilterResonanceToValue(int kind, double resonance) {
  switch (kind) {
    case 2:
    case 3:
      return std::pow(std::max(0.0, (kMultitapMaximumQ - resonance) * kMultitapBandQScale), 4.0);
    case 4:
      return std::pow(std::max(0.0, kMultitapNotchQScale * resonance), 0.25);
    default:
      return resonance;
  }
}

// The type parameter counts 0 to 3, but the filter kinds leave a gap: types 0, 1, 2 and 3 become
// kinds 0, 1, 3 and 4. Kind 2 shares the band-pass formulas but is not produced here. Values
// between steps are rounded first, so 1.5 becomes type 2 and hence kind 3.
int MultitapFilterKindOfType(float type) {
  const float rounded = std::round(type);
  if (rounded >= 3.0f) {
    return 4;
  }
  if (rounded >= 2.0f) {
    return 3;
  }
  return rounded >= 1.0f ? 1 : 0;
}

// The order must agree with MultitapFilterKindOfType, which treats value 2 as a band-pass and
// value 3 as a notch.
std::vector<TString> GetMultitapFilterTypeNames() {
  return {TString(u"Lowpass"), TString(u"Highpass"), TString(u"Bandpass"), TString(u"Notch")};
}

TMultitapFilterCutoffValueConverter::TMultitapFilterCutoffValueConverter() : TFrequencyValueConverter(0.0f, 22050.0f) {
  SetSteps(1.0f, 10.0f);
}

// The kind is fixed for the life of the converter, so a new filter type needs a new converter
// object.
TMultitapFilterQValueConverter::TMultitapFilterQValueConverter(int kind)
    : TValueConverter<float>(TRange<float>(0.0f, static_cast<float>(kMultitapMaximumQ)), TString(), TString(),
                             TString(u"%.3f"), TString(u"%g")),
      mKind(kind) {}

// The base class first maps the parameter value to a position from 0 to 14, then the curve of this
// kind turns the position into the Q shown.
float TMultitapFilterQValueConverter::ToDisplayValue(float value, const TRange<float>& range) const {
  return static_cast<float>(MultitapFilterResonance(mKind, TValueConverter<float>::ToDisplayValue(value, range)));
}

// Runs the steps of ToDisplayValue backwards. The clamp comes first so that a typed Q of 20 counts
// as 14, which keeps the resulting position within 0 to 14 for the band-pass and notch curves as
// well.
float TMultitapFilterQValueConverter::FromDisplayValue(float displayValue, const TRange<float>& range) const {
  const double resonance = std::clamp(static_cast<double>(displayValue), 0.0, kMultitapMaximumQ);
  return TValueConverter<float>::FromDisplayValue(
      static_cast<float>(MultitapFilterResonanceToValue(mKind, resonance)), range);
}

TString TMultitapDevice::DeviceName() { return TString(u"Multitap"); }

TString TMultitapDevice::DisplayName() { return TString(u"Multitap Delay"); }

float TMultitapDevice::DefaultDelay() { return EngineLineMilliseconds(kMaximumDelay); }

// Order matters here: the grid must be filled before the registration loop reads it, and the first
// UpdateFilterQParameters needs the type and Q parameters of all taps.
TMultitapDevice::TMultitapDevice() : TEffectDevice(DeviceName(), DisplayName(), TString(u"Multitap")) {
  const float defaultDelay = DefaultDelay();
  mpMuteDrySignal = MakeMultitapParameter(TString(u"Mute Dry"), 0.0f, 1.0f, 0.0f, TParameter::kSwitch,
                                          TParameter::kUnipolar);
  // These two converters are shared by both sides of all taps, unlike the volume, pan and filter
  // converters, which are created anew for each parameter.
  const TPtr<TValueConverter<float>> milliseconds(NewMultitapMillisecondsConverter());
  const TPtr<TValueConverter<float>> percent(NewDelayOffsetConverter());
  for (int tap = 0; tap < kNumberOfTaps; ++tap) {
    const auto name = [tap](TMultitapKey key) { return MultitapTapText(tap, "T", kMultitapKeys[key].mSuffix); };
    auto& p = mTapParameters;
    p[kMultitapDelayLeft][tap] = MakeMultitapParameter(name(kMultitapDelayLeft), kMinimumDelay, kMaximumDelay,
                                                       defaultDelay, TParameter::kRamped, TParameter::kUnipolar);
    p[kMultitapDelayRight][tap] = MakeMultitapParameter(name(kMultitapDelayRight), kMinimumDelay, kMaximumDelay,
                                                        defaultDelay, TParameter::kRamped, TParameter::kUnipolar);
    p[kMultitapDelayLeft][tap]->SetValueConverter(milliseconds);
    p[kMultitapDelayRight][tap]->SetValueConverter(milliseconds);
    p[kMultitapInputAmount][tap] =
        MakeMultitapParameter(name(kMultitapInputAmount), 0.0f, 1.0f, 1.0f, TParameter::kRamped,
                              TParameter::kUnipolar, new TVolumeValueConverter(0.0f, 1.0f));
    // Only the first tap starts with an amount of 1. The others start at 0, so a new device begins
    // as a single echo.
    p[kMultitapAmount][tap] =
        MakeMultitapParameter(name(kMultitapAmount), 0.0f, 1.0f, tap == 0 ? 1.0f : 0.0f, TParameter::kRamped,
                              TParameter::kUnipolar, new TVolumeValueConverter(0.0f, 1.0f));
    p[kMultitapLFeedback][tap] = MakeMultitapParameter(name(kMultitapLFeedback), -1.0f, 1.0f, 0.5f,
                                                       TParameter::kRamped, TParameter::kBipolar,
                                                       NewMultitapFeedbackConverter());
    p[kMultitapRFeedback][tap] = MakeMultitapParameter(name(kMultitapRFeedback), -1.0f, 1.0f, 0.5f,
                                                       TParameter::kRamped, TParameter::kBipolar,
                                                       NewMultitapFeedbackConverter());
    p[kMultitapInvertFeedback][tap] = MakeMultitapParameter(name(kMultitapInvertFeedback), 0.0f, 1.0f, 0.0f,
                                                            TParameter::kSwitch, TParameter::kUnipolar);
    p[kMultitapPreviousTapInput][tap] =
        MakeMultitapParameter(name(kMultitapPreviousTapInput), 0.0f, 1.0f, 0.0f, TParameter::kRamped,
                              TParameter::kUnipolar, new TVolumeValueConverter(0.0f, 1.0f));
    p[kMultitapLeftTapPan][tap] = MakeMultitapParameter(name(kMultitapLeftTapPan), 0.0f, 1.0f, 0.0f,
                                                        TParameter::kRamped, TParameter::kBipolar,
                                                        new TPanValueConverter());
    p[kMultitapRightTapPan][tap] = MakeMultitapParameter(name(kMultitapRightTapPan), 0.0f, 1.0f, 1.0f,
                                                         TParameter::kRamped, TParameter::kBipolar,
                                                         new TPanValueConverter());
    // The default 3 selects "In + Feed", the fourth name in the list.
    p[kMultitapFilterMode][tap] = MakeMultitapParameter(
        name(kMultitapFilterMode), 0.0f, 4.0f, 3.0f, TParameter::kQuantized, TParameter::kUnipolar,
        NewMultitapEnumConverter(
            {TString(u"Off"), TString(u"Input"), TString(u"Feedback"), TString(u"In + Feed"), TString(u"Output")}));
    p[kMultitapFilterType][tap] = MakeMultitapParameter(
        name(kMultitapFilterType), 0.0f, 3.0f, 0.0f, TParameter::kQuantized, TParameter::kUnipolar,
        NewMultitapEnumConverter(GetMultitapFilterTypeNames()));
    // The default sits at the top of the range, 22050 Hz, so together with the default low-pass
    // type the filter starts fully open.
    p[kMultitapFilterFreq][tap] =
        MakeMultitapParameter(name(kMultitapFilterFreq), 0.0f, 1.0f, 1.0f, TParameter::kRamped,
                              TParameter::kUnipolar, new TMultitapFilterCutoffValueConverter());
    // Kind 0 fits the default low-pass type. UpdateFilterQParameters replaces this converter at
    // the end of the constructor and after each type change.
    p[kMultitapFilterResonance][tap] = MakeMultitapParameter(
        name(kMultitapFilterResonance), 0.0f, static_cast<float>(kMultitapMaximumQ), 0.0f, TParameter::kRamped,
        TParameter::kUnipolar, new TMultitapFilterQValueConverter(0));
    p[kMultitapFilterDrive][tap] = MakeMultitapParameter(name(kMultitapFilterDrive), 0.0f, 1.0f, 0.0f,
                                                         TParameter::kRamped, TParameter::kUnipolar);
    p[kMultitapLineSync][tap] = MakeMultitapParameter(name(kMultitapLineSync), 0.0f, 1.0f, 0.0f,
                                                      TParameter::kSwitch, TParameter::kUnipolar);
    // These two keys hold the command type behind the grid's general parameter pointer.
    // TapSyncCommand depends on that when it casts back.
    p[kMultitapLSetSyncedDelay][tap] = new TNonContinuesDeviceParameter(name(kMultitapLSetSyncedDelay));
    p[kMultitapRSetSyncedDelay][tap] = new TNonContinuesDeviceParameter(name(kMultitapRSetSyncedDelay));
    p[kMultitapLSyncTime][tap] = MakeMultitapParameter(name(kMultitapLSyncTime), 0.0f, 255.0f, 1.0f,
                                                       TParameter::kQuantized, TParameter::kUnipolar);
    p[kMultitapRSyncTime][tap] = MakeMultitapParameter(name(kMultitapRSyncTime), 0.0f, 255.0f, 3.0f,
                                                       TParameter::kQuantized, TParameter::kUnipolar);
    p[kMultitapLSyncOffset][tap] = MakeMultitapParameter(name(kMultitapLSyncOffset), -1.0f, 1.0f, 0.0f,
                                                         TParameter::kRamped, TParameter::kBipolar);
    p[kMultitapRSyncOffset][tap] = MakeMultitapParameter(name(kMultitapRSyncOffset), -1.0f, 1.0f, 0.0f,
                                                         TParameter::kRamped, TParameter::kBipolar);
    p[kMultitapLSyncOffset][tap]->SetValueConverter(percent);
    p[kMultitapRSyncOffset][tap]->SetValueConverter(percent);
  }
  mpPanic = new TNonContinuesDeviceParameter(TString(u"No Panic"));
  // A panic must clear the lines when it is set, not when an automation would schedule it.
  mpPanic->SetAppliedImmediately(1);

  AddParameterMember(mpPanic.Get(), TString(u"mpPanic"));
  AddParameterMember(mpMuteDrySignal.Get(), TString(u"mpMuteDrySignal"));
  // The visible tap and panel are view state: they are saved and undoable, but are not registered
  // as parameters.
  AddObservableMember(mVisibleTap, MemberNameToElementName(TString(u"mVisibleTap")), kXmlReadWrite | kUndoable);
  AddObservableMember(mVisiblePanel, MemberNameToElementName(TString(u"mVisiblePanel")),
                      kXmlReadWrite | kUndoable);
  for (int tap = 0; tap < kNumberOfTaps; ++tap) {
    for (int key = 0; key < kNumberOfMultitapKeys; ++key) {
      TParameter* parameter = mTapParameters[key][tap].Get();
      // A grid cell needs both calls: this one makes it a parameter of the device, the next one
      // saves it under its tap-numbered name. The loops go tap by tap, so all keys of one tap stay
      // together, and reordering them would change the order of the parameters.
      AddParameter(parameter);
      AddNodeMember(parameter, MultitapTapText(tap, "Tap", kMultitapKeys[key].mKey), kXmlReadWrite | kUndoable);
    }
  }
  InitTypeName();
  // Attached after all parameters exist, because the handler walks over every tap and not just the
  // one that changed.
  for (int tap = 0; tap < kNumberOfTaps; ++tap) {
    mTapParameters[kMultitapFilterType][tap]
        ->mValue.AddDidChangeNotifier<&TMultitapDevice::UpdateFilterQParameters>(this);
  }
  // Notifiers run only on later changes, so the initial names and converters need this direct
  // call.
  UpdateFilterQParameters();
}

// The downcast is valid because the constructor stores TNonContinuesDeviceParameter objects under
// exactly these two keys. Any other key would make it undefined behaviour.
TNonContinuesDeviceParameter& TMultitapDevice::TapSyncCommand(int tap, bool leftLine) const {
  return static_cast<TNonContinuesDeviceParameter&>(
      TapParameter(tap, leftLine ? kMultitapLSetSyncedDelay : kMultitapRSetSyncedDelay));
}

// Only the view goes back to the first tap here; the visible panel and the tap parameters are not
// touched.
void TMultitapDevice::ResetPropertiesToDefaults() { mVisibleTap.SetValue(0); }

// The notifier does not say which tap changed, so all taps are refreshed. The stored Q position
// stays as it is and only its meaning changes: position 0 reads as 0.707 for a low-pass, 14 for a
// band-pass and 0.001 for a notch.
void TMultitapDevice::UpdateFilterQParameters() {
  for (int tap = 0; tap < kNumberOfTaps; ++tap) {
    const float type = mTapParameters[kMultitapFilterType][tap]->mValue.Value();
    const int kind = MultitapFilterKindOfType(type);
    TParameter& q = *mTapParameters[kMultitapFilterResonance][tap];
    // Low-pass and high-pass have a fixed Q, so the name marks the control as not applicable. The
    // plain suffix repeats the entry in kMultitapKeys and has to change along with it.
    q.DisplayName() = MultitapTapText(tap, "T", kind <= 1 ? " Flt Q (N/A)" : " Flt Q");
    q.SetValueConverter(TPtr<TValueConverter<float>>(new TMultitapFilterQValueConverter(kind)));
  }
  // Sent once after the loop, so observers find the names and converters of all taps already up to
  // date.
  mFilterNamesChanged.Notify(TObservable::kDidChange);
}
