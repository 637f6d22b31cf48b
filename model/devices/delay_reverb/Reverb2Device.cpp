/*
 * Declares the older reverb's five parameters with their display ranges and reads its quality
 * setting from old binary files. The constructor creates the parameters first and then registers
 * them, after the quality value; that second order decides both the parameter indices and the
 * sequence in the saved document.
 */
#include "model/devices/delay_reverb/Reverb2Device.h"

#include "document/NamingRules.h"
#include "dsp/converters/ValueConverter.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

TValueConverter<float>* NewReverb2Converter(float minimum, float maximum, const char16_t* unit) {
  return new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(), TString(u"%.0f"),
                                    TString(u"%g"));
}

// Fixes the traits the five parameters share. Without a converter argument, as for the two mix
// levels, a null pointer is passed on.
TPtr<TFilterDeviceParameter> MakeReverb2Parameter(const char16_t* name, float minimum, float maximum,
                                                  float defaultValue, TValueConverter<float>* converter = nullptr) {
  return MakeDeviceParameter(TString(name), minimum, maximum, defaultValue, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly, converter);
}

}  // namespace

TString TReverb2Device::DisplayName() { return TString(u"reVoduri"); }

TReverb2Device::TReverb2Device() : TEffectDevice(DisplayName(), DisplayName(), TString()) {
  TValueConverter<float>* duration = NewReverb2Converter(100.0f, 10000.0f, u"ms");
  duration->SetSteps(10.0f, 100.0f);
  TValueConverter<float>* preDelay = NewReverb2Converter(0.0f, 250.0f, u"ms");
  preDelay->SetSteps(1.0f, 10.0f);
  // The stored and shown ranges differ slightly in proportion: 1 shows as 100 ms but 99 as 10000,
  // so the display is not simply the value x 100.
  mpDuration = MakeReverb2Parameter(u"Duration", 1.0f, 99.0f, 15.0f, duration);
  mpLPFilter = MakeReverb2Parameter(u"LP Filter", 10.0f, 5000.0f, 4000.0f, NewReverb2Converter(10.0f, 5000.0f, u"Hz"));
  mpPreDelay = MakeReverb2Parameter(u"Predelay", 0.0f, 249.0f, 10.0f, preDelay);
  mpDryMix = MakeReverb2Parameter(u"Dry Mix", 0.0f, 1.0f, 1.0f);
  mpSend = MakeReverb2Parameter(u"Wet Mix", 0.0f, 1.0f, 0.4f);

  AddObservableMember(mQualitySetup, MemberNameToElementName(TString(u"mQualitySetup")), kXmlReadWrite | kUndoable);
  // The element keeps the member's name as it stands (the naming rule would drop its "m").
  AddParameter(mpDuration.Get());
  // This name is file format: renaming the element would lose the decay time of saved songs.
  AddNodeMember(mpDuration.Get(), TString(u"reVoduriTime"), kXmlReadWrite | kUndoable);
  AddParameterMember(mpLPFilter.Get(), TString(u"mpLPFilter"));
  AddParameterMember(mpPreDelay.Get(), TString(u"mpPreDelay"));
  AddParameterMember(mpDryMix.Get(), TString(u"mpDryMix"));
  AddParameterMember(mpSend.Get(), TString(u"mpSend"));
  InitTypeName();
}

// Without the chunk the quality keeps its current value, 1 on a new device. The number is stored
// as read, with no range check here, and a read that throws leaves the old quality in place.
void TReverb2Device::ReadLegacyExtrasChunk(TFile& file) {
  if (!ReadChunkName(TString(u"AReverb2DocumentExtras00"), file)) {
    return;
  }
  mQualitySetup.SetValue(ReadLegacyChunkInt32(file));
}
