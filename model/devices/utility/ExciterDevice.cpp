/*
 * Builds an exciter with two crossover frequencies and, for each band, a mode plus a sharpness and
 * an amount for each channel mode. The constructor works in two passes: the first creates the
 * parameter arrays, the second registers them with saved names made from their indices. The
 * visible band is kept beside the parameters as an observable member; it is saved and undoable in
 * a document but taken out for preset data.
 */
#include "model/devices/utility/ExciterDevice.h"

#include "document/NamingRules.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/FrequencyValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"

#include <cmath>
#include <string>

namespace {

// Used only as the upper end of the crossover converters. The default curve has its own constant,
// so changing this does not move the defaults.
constexpr float kExciterTopFrequency = 22050.0f;

// The logarithmic control curve log10(99 x + 1) / 2 in closed form: the defaults are needed
// before the engine fills its curve tables.
float ExciterCrossoverDefault(double hz) { return static_cast<float>(std::log10(99.0 * hz / 44100.0 + 1.0) / 2.0); }

// The parameter holds a 0 .. 1 control position, so the default in Hz goes through the curve
// first: 800 gives about 0.223 and 12000 about 0.723.
TPtr<TFilterDeviceParameter> NewExciterCrossover(const char16_t* name, double defaultHz) {
  return MakeDeviceParameter(TString(name), 0.0f, 1.0f, ExciterCrossoverDefault(defaultHz),
                             TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                             TFilterDeviceParameter::kDeviceOnly,
                             new TFrequencyValueConverter(0.0f, kExciterTopFrequency));
}

// Gives labels such as "ST L Sharp."; these are shown names, separate from the saved ones below.
TString ExciterParameterName(const char* channel, const char* band, const char* what) {
  return TString((std::string(channel) + " " + band + " " + what).c_str());
}

// Indices are zero-based and the names one-based: band 0, "Sharpness", mode 1 gives
// "Band1Sharpness2". A negative channelMode leaves out the last number, as in "Band3Mode" for band
// 2. Documents are saved under these names, so the format has to stay.
TString ExciterElementName(int band, const char* what, int channelMode) {
  std::string name = "Band" + std::to_string(band + 1) + what;
  if (channelMode >= 0) {
    name += std::to_string(channelMode + 1);
  }
  return TString(name.c_str());
}

}  // namespace

TExciterDevice::TExciterDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpLowFrequency(NewExciterCrossover(u"Low", 800.0)),
      mpHighFrequency(NewExciterCrossover(u"High", 12000.0)) {
  // Both letter tables are indexed by the loop counters, so their order must follow the band and
  // channel mode numbering.
  static const char* const kBandLetters[kBandCount] = {"L", "M", "H"};
  static const char* const kChannelLetters[kChannelModeCount] = {"ST", "MD", "SD"};
  // One converter serves every band mode. It is held in a TPtr and attached through
  // SetValueConverter, because a raw pointer given to MakeDeviceParameter would have each
  // parameter take it as a first reference.
  const TPtr<TValueConverter<float>> modeConverter(
      new TEnumValueConverter<float>({TString(u"Stereo"), TString(u"Mid/Side")}));
  for (int band = 0; band < kBandCount; ++band) {
    mpBandModes[band] = MakeDeviceParameter(TString((std::string(kBandLetters[band]) + " Mode").c_str()), 0.0f, 1.0f, 0.0f,
                                            TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
                                            TFilterDeviceParameter::kDeviceOnly);
    mpBandModes[band]->SetValueConverter(modeConverter);
    for (int mode = 0; mode < kChannelModeCount; ++mode) {
      mpBandSharpness[band][mode] =
          MakeDeviceParameter(ExciterParameterName(kChannelLetters[mode], kBandLetters[band], "Sharp."), 0.0f, 1.0f,
                              0.3f, TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                              TFilterDeviceParameter::kDeviceOnly);
      mpBandAmounts[band][mode] =
          MakeDeviceParameter(ExciterParameterName(kChannelLetters[mode], kBandLetters[band], "Amount"), 0.0f, 1.0f,
                              1.0f, TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                              TFilterDeviceParameter::kDeviceOnly);
    }
  }

  AddParameterMember(mpLowFrequency.Get(), TString(u"mpLowFrequency"));
  AddParameterMember(mpHighFrequency.Get(), TString(u"mpHighFrequency"));
  // A view setting rather than a parameter, so it is registered as a member without AddParameter.
  AddObservableMember(mVisibleBand, MemberNameToElementName(TString(u"mVisibleBand")), kXmlReadWrite | kUndoable);
  for (int band = 0; band < kBandCount; ++band) {
    // Array elements have no member name of their own to derive a saved name from, so parameter
    // and node are registered in two calls with a built name.
    AddParameter(mpBandModes[band].Get());
    AddNodeMember(mpBandModes[band].Get(), ExciterElementName(band, "Mode", -1), kXmlReadWrite | kUndoable);
    for (int mode = 0; mode < kChannelModeCount; ++mode) {
      AddParameter(mpBandSharpness[band][mode].Get());
      AddNodeMember(mpBandSharpness[band][mode].Get(), ExciterElementName(band, "Sharpness", mode),
                    kXmlReadWrite | kUndoable);
      AddParameter(mpBandAmounts[band][mode].Get());
      AddNodeMember(mpBandAmounts[band][mode].Get(), ExciterElementName(band, "Amount", mode),
                    kXmlReadWrite | kUndoable);
    }
  }
  InitTypeName();
}

// Touches only the visible band; parameter values stay as they are.
void TExciterDevice::ResetPropertiesToDefaults() { mVisibleBand.SetEnumValue(kBandHigh); }

// The base class prepares first, then the visible band is unregistered in every mode, so a preset
// does not carry which band the editor shows. The member itself remains, but this object no longer
// lists it among its observable members.
void TExciterDevice::PrepareForPresetData(int mode) {
  TEffectDevice::PrepareForPresetData(mode);
  RemoveObservableMember(mVisibleBand);
}
