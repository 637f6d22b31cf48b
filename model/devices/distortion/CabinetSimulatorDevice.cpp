/*
 * Sets up the cabinet simulator's parameters and its plain observable properties, and keeps each
 * band gain's display name in step with that band's frequency. The constructor creates and fills
 * everything, registers it for saving and undo, and attaches the notifiers last. After that, a
 * frequency change passes through OnBandFrequencyChanged to the matching gain. Resetting writes
 * the same default tables the constructor uses.
 */
#include "model/devices/distortion/CabinetSimulatorDevice.h"

#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "dsp/DspRounding.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"

#include <string>

namespace {

// The cabinets, by the "Cabinet" value (the responses themselves are the audio side's).
const char16_t* const kCabinetSimulatorModelNames[] = {
    u"All Classic",  u"Black Deluxe", u"Black Twin",    u"Boro Jazz",       u"Del DG-10",   u"Event Off-Axis",
    u"Tweed Deluxe", u"Graft Bass",   u"Highway 100",   u"Lin Vintage",     u"Pod 4x12",    u"Flextone Crunch",
    u"Mans Deluxe",  u"Marsh Off-Axis", u"Marsh ST 70", u"Rand Clean",      u"Amp Direct",  u"Breakdown"};

// The Routing value is the index into this list, so moving an entry would put a different label on
// a stored value. The array size is fixed by kRoutingCount: an extra name fails to compile, but a
// missing one leaves a null pointer at the end.
const char16_t* const kCabinetSimulatorRoutingNames[TCabinetSimulatorDevice::kRoutingCount] = {
    u"Preamp > Equalizer > Cabinet", u"Preamp > Cabinet > Equalizer", u"Equalizer > Preamp > Cabinet",
    u"Equalizer > Cabinet > Preamp", u"Cabinet > Preamp > Equalizer", u"Cabinet > Equalizer > Preamp"};

TStringDeque CabinetSimulatorNames(const char16_t* const* names, int count) {
  TStringDeque list;
  for (int i = 0; i < count; ++i) {
    list.push_back(TString(names[i]));
  }
  return list;
}

// Makes a separate converter on each call, as each band gain parameter is given its own. Its -10
// .. 10 range has to match the range the constructor gives those parameters.
TValueConverter<float>* NewCabinetBandGainConverter() {
  auto* converter = new TValueConverter<float>(TRange<float>(-10.0f, 10.0f), TString(u"dB"), TString(),
                                               TString(u"%.3f"), TString(u"%g"));
  converter->SetSteps(0.05f, 0.5f);
  return converter;
}

// Builds the indexed member name, for example "mGains" and 2 give "mGains[2]". The index is part
// of the name because the members of an array are registered one at a time and must stay distinct.
TString CabinetSimulatorArrayMember(const char* array, int index) {
  return TString((std::string(array) + "[" + std::to_string(index) + "]").c_str(), TString::kEncodingUtf8);
}

}  // namespace

TString TCabinetSimulatorDevice::DeviceName() { return TString(u"Cabinet Simulator"); }

TString TCabinetSimulatorDevice::BandGainName(float frequency) {
  return IntToString(RoundToInt(frequency), TString(u"%d")) + TString(u" Hz");
}

// The maxima are the highest list indices: 17 for the 18 cabinets and 5 for the six routings. The
// cabinet name count follows its table, but the 17 does not, so a new cabinet needs both changed.
TCabinetSimulatorDevice::TCabinetSimulatorDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString(u"Cab. Sim.")),
      mpCabinet(MakeDeviceParameter(
          TString(u"Cabinet"), 0.0f, 17.0f, 0.0f, TFilterDeviceParameter::kQuantized,
          TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
          new TEnumValueConverter<float>(CabinetSimulatorNames(
              kCabinetSimulatorModelNames, static_cast<int>(std::size(kCabinetSimulatorModelNames)))))),
      mpRouting(MakeDeviceParameter(
          TString(u"Routing"), 0.0f, 5.0f, 0.0f, TFilterDeviceParameter::kQuantized,
          TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
          new TEnumValueConverter<float>(CabinetSimulatorNames(kCabinetSimulatorRoutingNames, kRoutingCount)))),
      mpDistortion(MakeDeviceParameter(TString(u"Gain"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                       TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kMixerAndDevice)),
      mpWet(MakeDeviceParameter(TString(u"Wet Mix"), 0.0f, 1.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpDry(MakeDeviceParameter(TString(u"Dry Mix"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {
  // The gains are arrays and are filled here rather than in the initializer list. This must come
  // before the registration below, which takes their pointers. The names come from the default
  // frequencies, so band 0 starts as "100 Hz" and band 1 as "1000 Hz".
  for (int band = 0; band < kBandCount; ++band) {
    mGains[band] = MakeDeviceParameter(BandGainName(kDefaultFrequencies[band]), -10.0f, 10.0f, 0.0f,
                                       TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kBipolar,
                                       TFilterDeviceParameter::kDeviceOnly, NewCabinetBandGainConverter());
  }
  // The defaults are set before any notifier is attached, so construction triggers neither a
  // rename nor a preset change through them.
  mStereo.SetValue(true);
  for (int band = 0; band < kBandCount; ++band) {
    mFrequencies[band].SetValue(kDefaultFrequencies[band]);
    mBandWidths[band].SetValue(kDefaultBandWidths[band]);
  }
  AddParameterMember(mpCabinet.Get(), TString(u"mpCabinet"));
  AddParameterMember(mpRouting.Get(), TString(u"mpRouting"));
  AddParameterMember(mpDistortion.Get(), TString(u"mpDistortion"));
  AddParameterMember(mpWet.Get(), TString(u"mpWet"));
  AddParameterMember(mpDry.Get(), TString(u"mpDry"));
  AddObservableMember(mStereo, MemberNameToElementName(TString(u"mStereo")), kXmlReadWrite | kUndoable);
  // Each array has its own loop so that members are registered as all gains, then all frequencies,
  // then all widths. A single merged loop would interleave them and change the member order.
  for (int band = 0; band < kBandCount; ++band) {
    AddParameterMember(mGains[band].Get(), CabinetSimulatorArrayMember("mGains", band));
  }
  for (int band = 0; band < kBandCount; ++band) {
    AddObservableMember(mFrequencies[band],
                        MemberNameToElementName(CabinetSimulatorArrayMember("mFrequencies", band)),
                        kXmlReadWrite | kUndoable);
  }
  for (int band = 0; band < kBandCount; ++band) {
    AddObservableMember(mBandWidths[band], MemberNameToElementName(CabinetSimulatorArrayMember("mBandWidths", band)),
                        kXmlReadWrite | kUndoable);
  }
  InitTypeName();
  for (int band = 0; band < kBandCount; ++band) {
    // The frequencies need two reactions: renaming the gain and marking a preset change. Widths
    // and the stereo switch appear in no name, so they get just the second.
    mFrequencies[band].AddNotifier(this, &TCabinetSimulatorDevice::OnBandFrequencyChanged);
    WatchForPresetChange(mFrequencies[band]);
    WatchForPresetChange(mBandWidths[band]);
  }
  WatchForPresetChange(mStereo);
}

// Covers just the plain properties; the parameters are not touched here. The frequency writes go
// through the notifier, so the gain names follow them back to the defaults.
void TCabinetSimulatorDevice::ResetPropertiesToDefaults() {
  mStereo.SetValue(true);
  for (int band = 0; band < kBandCount; ++band) {
    mFrequencies[band].SetValue(kDefaultFrequencies[band]);
    mBandWidths[band].SetValue(kDefaultBandWidths[band]);
  }
}

// One handler serves all five bands, and the sender's address tells which one changed. If band 1
// moves to 1500, mGains[1] is shown as "1500 Hz". Only the display name changes; the member name
// given at registration stays.
void TCabinetSimulatorDevice::OnBandFrequencyChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int band = 0; band < kBandCount; ++band) {
    if (sender == &mFrequencies[band]) {
      mGains[band]->DisplayName().SetValue(BandGainName(mFrequencies[band].Value()));
    }
  }
}
