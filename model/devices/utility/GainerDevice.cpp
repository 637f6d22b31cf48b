#include "model/devices/utility/GainerDevice.h"

#include "document/NamingRules.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

TString TGainerDevice::DeviceName() { return TString(u"Gainer"); }

TGainerDevice::TGainerDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpVolume(MakeDeviceParameter(TString(u"Gain"), 0.0f, kMaximumGain, 1.0f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kMixerAndDevice,
                                   new TVolumeValueConverter(0.0f, kMaximumGain))),
      mpPanning(MakeDeviceParameter(TString(u"Panning"), 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                    TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                    new TPanValueConverter())) {
  AddParameterMember(mpVolume.Get(), TString(u"mpVolume"));
  AddParameterMember(mpPanning.Get(), TString(u"mpPanning"));
  AddObservableMember(mLPhaseInvert, MemberNameToElementName(TString(u"mLPhaseInvert")), kXmlReadWrite | kUndoable);
  AddObservableMember(mRPhaseInvert, MemberNameToElementName(TString(u"mRPhaseInvert")), kXmlReadWrite | kUndoable);
  AddObservableMember(mSmoothParameterChanges, MemberNameToElementName(TString(u"mSmoothParameterChanges")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
  WatchForPresetChange(mLPhaseInvert);
  WatchForPresetChange(mRPhaseInvert);
}

void TGainerDevice::ResetPropertiesToDefaults() {
  mLPhaseInvert = false;
  mRPhaseInvert = false;
}

void TGainerDevice::ReadLegacyChunk(TFile& file) {
  if (ReadChunkName(TString(u"Gainer02"), file)) {
    // This layout's active state stands even when the rest is cut short.
    SetActiveAudioValue(ReadLegacyChunkByte(file) != 0);
    const float gain = ReadLegacyChunkFloat(file);
    const float panning = ReadLegacyChunkFloat(file);
    ReadLegacyChunkFloat(file);
    mpVolume->AudioValue().SetValue(gain);
    mpPanning->AudioValue().SetValue(panning);
  } else if (ReadChunkName(TString(u"Gainer01"), file)) {
    const uint8_t active = ReadLegacyChunkByte(file);
    const float gain = ReadLegacyChunkFloat(file);
    const float panning = ReadLegacyChunkFloat(file);
    SetActiveAudioValue(active != 0);
    mpVolume->AudioValue().SetValue(gain);
    mpPanning->AudioValue().SetValue(panning);
  } else {
    mpVolume->AudioValue().SetValue(ReadLegacyChunkFloat(file));
  }
}
