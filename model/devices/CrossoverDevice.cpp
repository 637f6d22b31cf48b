/*
 * Builds a send device with two split frequencies and one output per band, and composes its
 * link-target text from the receivers in use. The constructor makes the split parameters first,
 * then equips and registers the outputs one by one, then registers what the whole device shares.
 * Levels are held as linear amounts and become dB only for display.
 */
#include "model/devices/CrossoverDevice.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MultiSendDeviceOutput.h"

#include <cmath>
#include <cstdio>

namespace {

TPtr<TFilterDeviceParameter> NewCrossoverSplit(const char16_t* name, double hertz) {
  // The position of the frequency on the 0 .. 22050 Hz curve.
  const float position = static_cast<float>(std::log10(99.0 * hertz / 22050.0 + 1.0) / 2.0);
  TPtr<TFilterDeviceParameter> split(new TFilterDeviceParameter(TString(name), TRange<float>(0.0f, 1.0f), position,
                                                                TFilterDeviceParameter::kRamped,
                                                                TFilterDeviceParameter::kUnipolar,
                                                                TFilterDeviceParameter::kDeviceOnly));
  split->SetValueConverter(TPtr<TValueConverter<float>>(new TFrequencyValueConverter(0.0f, 22050.0f)));
  return split;
}

}  // namespace

TCrossoverDevice::TCrossoverDevice()
    : TMultiSendDevice(TString(u"#Multiband Send"), 3),
      mpLowFrequency(NewCrossoverSplit(u"Low", 800.0)),
      mpHighFrequency(NewCrossoverSplit(u"High", 8000.0)) {
  for (int index = 0; index < OutputCount(); ++index) {
    // The display range must use the same constant as SetOutputAmountDb, or a level set in dB
    // would read back differently.
    Output(index).Amount().SetValueConverter(TPtr<TValueConverter<float>>(new TSpecialValueValueConverter<float>(
        TRange<float>(-kLevelRangeDb, 0.0f), TString(u"dB"), TString(), 0.0f, TString(u"-INF"), TString(u"%.2f"),
        TString(u"%g"))));
    RegisterSendAmount(index);
    RegisterDestSendTrack(index);
    RegisterMuteSource(index);
  }
  RegisterSmoothParameterChanges();
  RegisterApplyPostVolume();
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mGraphVisible, TString(u"GraphVisible"), flags);
  AddParameterMember(mpLowFrequency.Get(), TString(u"mpLowFrequency"));
  AddParameterMember(mpHighFrequency.Get(), TString(u"mpHighFrequency"));
  AddObservableMember(mCrossoverType, TString(u"CrossoverType"), flags);
  InitTypeName();
}

void TCrossoverDevice::ResetPropertiesToDefaults() {
  TMultiSendDevice::ResetPropertiesToDefaults();
  // The constructor does not register this value as a member, so it is set back by hand.
  mGraphLevelRange = kLevelRangeDb;
}

// -24 dB is stored as -24 / 96 + 1 = 0.75 and -96 dB as 0. An index outside the outputs is
// ignored.
void TCrossoverDevice::SetOutputAmountDb(int output, float db) {
  if (output >= 0 && output < OutputCount()) {
    Output(output).Amount().mValue = db / kLevelRangeDb + 1.0f;
  }
}

void TCrossoverDevice::UpdateLinkTargetName() {
  TMultiSendDevice::UpdateLinkTargetName();
  TString text;
  for (int index = 0; index < OutputCount(); ++index) {
    const TMultiSendDeviceOutput& output = Output(index);
    const int receiver = output.ReceiverIndex();
    if (receiver == -1) {
      continue;
    }
    TString part = output.ReceiverName().Value();
    // A receiver without a name shows its one-based number in two digits: index 4 beside a
    // receiver named "Bass" gives "#MS>05,Bass".
    if (part.IsEmpty()) {
      char number[16];
      std::snprintf(number, sizeof(number), "%.2d", receiver + 1);
      part = TString(number);
    }
    text = text.IsEmpty() ? part : text + TString(u",") + part;
  }
  SetLinkTargetName(TString(u"#MS>") + (text.IsEmpty() ? TString(u"None") : text));
}
