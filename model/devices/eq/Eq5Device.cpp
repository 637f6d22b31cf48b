/*
 * Implements the band equaliser that EQ 5 and EQ 10 share, plus the small EQ 5 constructor that
 * configures it. The base constructor creates gains, frequencies and bandwidths per band,
 * registers them in the saved order and then starts listening to the frequencies. From then on a
 * frequency change renames the gain of the same band. Old chunks carry gains only, so loading one
 * leaves frequencies and bandwidths as they are.
 */
#include "model/devices/eq/Eq5Device.h"

#include "document/NamingRules.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

#include <cstdio>
#include <string>

namespace {

TValueConverter<float>* NewEqGainConverter() {
  auto* converter = new TValueConverter<float>(TRange<float>(-20.0f, 20.0f), TString(u"dB"), TString(),
                                               TString(u"%.3f"), TString(u"%g"));
  converter->SetSteps(0.05f, 0.5f);
  return converter;
}

TValueConverter<float>* NewEqFrequencyConverter() {
  auto* converter = new TValueConverter<float>(TRange<float>(20.0f, 20000.0f), TString(u"Hz"), TString(),
                                               TString(u"%.f"), TString(u"%f"));
  // The steps come to about 1333 and 10000, and they are used together with the logarithmic step
  // flag set below.
  converter->SetSteps(20000.0f * 0.06666667f, 20000.0f * 0.5f);
  converter->mLogarithmicSteps = 1;
  return converter;
}

// The maximum is an argument because shelves and peaking bands have different upper limits.
TValueConverter<float>* NewEqBandWidthConverter(float maximum) {
  return new TValueConverter<float>(TRange<float>(0.0001f, maximum), TString(), TString(), TString(u"%.2f"),
                                    TString(u"%f"));
}

// Builds zero-based names such as "mGains[0]", which is saved as "Gain0". Display names count from
// one, so that same band is shown as "Gain 1".
TString EqMemberName(const char* array, int index) {
  return TString((std::string(array) + "[" + std::to_string(index) + "]").c_str(), TString::kEncodingUtf8);
}

TString EqNumberedName(const char* prefix, int number) {
  return TString((std::string(prefix) + std::to_string(number)).c_str(), TString::kEncodingUtf8);
}

}  // namespace

TString Eq5DeviceName() { return TString(u"EQ 5"); }

TString EqGainParameterName(int bandIndex, float frequency) {
  char suffix[48];
  // The limit is tested before rounding: 999.7 still takes this branch and gives "1000 Hz", while
  // exactly 1000 gives "1.00 kHz". snprintf cuts the text at the buffer's end, so an extreme value
  // cannot overrun it.
  if (frequency < 1000.0f) {
    std::snprintf(suffix, sizeof suffix, " (%.0f Hz)", static_cast<double>(frequency));
  } else {
    std::snprintf(suffix, sizeof suffix, " (%.2f kHz)", static_cast<double>(frequency * 0.001f));
  }
  return TString(("Gain " + std::to_string(bandIndex + 1) + suffix).c_str(), TString::kEncodingUtf8);
}

// bandCount must not exceed kMaxBandCount, the size of the three arrays, and both default tables
// must hold at least that many entries. Nothing here checks this.
TEqBandsDevice::TEqBandsDevice(const TString& deviceName, const TString& legacyChunkName, int bandCount,
                               const float* defaultFrequencies, const float* defaultBandWidths)
    : TEffectDevice(deviceName, deviceName, TString()), mLegacyChunkName(legacyChunkName), mBandCount(bandCount) {
  for (int band = 0; band < mBandCount; ++band) {
    const float frequency = defaultFrequencies[band];
    // The cast drops the fraction, so EQ 10's band at 3000.25 is created as "3000 Hz". Its display
    // name then becomes "Gain 7 (3.00 kHz)".
    const std::string creationName = std::to_string(static_cast<int>(frequency)) + " Hz";
    mGains[band] = MakeDeviceParameter(TString(creationName.c_str(), TString::kEncodingUtf8), -20.0f, 20.0f, 0.0f,
                                       TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kBipolar,
                                       TFilterDeviceParameter::kDeviceOnly, NewEqGainConverter());
    mGains[band]->DisplayName().SetValue(EqGainParameterName(band, frequency));
  }
  for (int band = 0; band < mBandCount; ++band) {
    mFrequencies[band] = MakeDeviceParameter(EqNumberedName("Frequency ", band + 1), 20.0f, 20000.0f,
                                             defaultFrequencies[band], TFilterDeviceParameter::kRamped,
                                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                             NewEqFrequencyConverter());
  }
  for (int band = 0; band < mBandCount; ++band) {
    // The first and last band are shelves, whose width is a slope of at most 1; the peaking bands
    // reach 4 octaves. With five bands, 0 and 4 get the lower limit. The minimum of 0.0001 keeps
    // the width above zero.
    const float maximum = band == 0 || band == mBandCount - 1 ? 1.0f : 4.0f;
    mBandWidths[band] = MakeDeviceParameter(EqNumberedName("Bandwidth ", band + 1), 0.0001f, maximum,
                                            defaultBandWidths[band], TFilterDeviceParameter::kRamped,
                                            TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                            NewEqBandWidthConverter(maximum));
  }
  AddObservableMember(mInputMode, MemberNameToElementName(TString(u"mInputMode")), kXmlReadWrite | kUndoable);
  AddObservableMember(mMaxVisualizedGain, MemberNameToElementName(TString(u"mMaxVisualizedGain")),
                      kXmlReadWrite | kUndoable);
  // Separate loops keep the saved order of all gains, then all frequencies, then all bandwidths. A
  // single loop would interleave them by band.
  for (int band = 0; band < mBandCount; ++band) {
    AddParameterMember(mGains[band].Get(), EqMemberName("mGains", band));
  }
  for (int band = 0; band < mBandCount; ++band) {
    AddParameterMember(mFrequencies[band].Get(), EqMemberName("mFrequencies", band));
  }
  for (int band = 0; band < mBandCount; ++band) {
    AddParameterMember(mBandWidths[band].Get(), EqMemberName("mBandWidths", band));
  }
  AddObservableMember(mVisualizationMode, MemberNameToElementName(TString(u"mVisualizationMode")),
                      kXmlReadWrite | kUndoable);
  // Listening starts last, when every gain the handler may rename exists. The initial names were
  // therefore set directly above.
  for (int band = 0; band < mBandCount; ++band) {
    mFrequencies[band]->mValue.AddNotifier(this, &TEqBandsDevice::OnFrequencyChanged);
  }
  WatchForPresetChange(mInputMode);
}

// The view range goes to 18 here although a new device starts at 20, so a reset does not restore
// the freshly built state.
void TEqBandsDevice::ResetPropertiesToDefaults() {
  mInputMode.SetEnumValue(kInputLeftPlusRight);
  mMaxVisualizedGain = 18.0f;
}

void TEqBandsDevice::PrepareForPresetData(int mode) {
  TEffectDevice::PrepareForPresetData(mode);
  // Taking the member out of the registered list keeps it out of presets. Nothing in this class
  // registers it again, so the change lasts for the object's lifetime.
  RemoveObservableMember(mVisualizationMode);
}

void TEqBandsDevice::ReadLegacyChunk(TFile& file) {
  // The active byte exists only behind a matching chunk name. Without the name the active state
  // stays as it is and the gains are read next.
  if (ReadChunkName(mLegacyChunkName, file)) {
    SetActiveAudioValue(ReadLegacyChunkByte(file) != 0);
  }
  // Each gain stands once read, as in the old reader.
  for (int band = 0; band < mBandCount; ++band) {
    // A short read throws in the middle of the loop: if the file ends after three gains, bands 0
    // to 2 keep the new values and the others their old ones.
    mGains[band]->AudioValue().SetValue(ReadLegacyChunkFloat(file));
  }
}

// One handler serves all bands and finds the right one by comparing the sender's address. Other
// notification codes are ignored, so the name is made from the changed value. Moving band 2 to
// 2500 Hz names its gain "Gain 3 (2.50 kHz)".
void TEqBandsDevice::OnFrequencyChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int band = 0; band < mBandCount; ++band) {
    if (sender == &mFrequencies[band]->mValue) {
      mGains[band]->DisplayName().SetValue(EqGainParameterName(band, mFrequencies[band]->mValue.Value()));
    }
  }
}

TEq5Device::TEq5Device()
    : TEqBandsDevice(Eq5DeviceName(), TString(u"EQ5_00"), kBandCount, kDefaultFrequencies, kDefaultBandWidths) {
  InitTypeName();
}
