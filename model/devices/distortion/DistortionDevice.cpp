#include "model/devices/distortion/DistortionDevice.h"

#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

TPtr<TFilterDeviceParameter> MakeDistortionParameter(const char16_t* name, float maximum, float defaultValue,
                                                     TFilterDeviceParameter::TParameterType type) {
  return MakeDeviceParameter(name, 0.0f, maximum, defaultValue, type, TFilterDeviceParameter::kUnipolar,
                             TFilterDeviceParameter::kDeviceOnly);
}

}  // namespace

TString TDistortionDevice::DeviceName() { return TString(u"Distortion"); }

TDistortionDevice::TDistortionDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpThreshold(MakeDistortionParameter(u"Threshold", 32768.0f, 5000.0f, TFilterDeviceParameter::kRamped)),
      mpLpOrClamp(MakeDistortionParameter(u"LP/Clamp", 32768.0f, 16000.0f, TFilterDeviceParameter::kRamped)),
      mpWetOut(MakeDistortionParameter(u"Wet Mix", 128.0f, 13.0f, TFilterDeviceParameter::kRamped)),
      mpDryOut(MakeDistortionParameter(u"Dry Mix", 128.0f, 0.0f, TFilterDeviceParameter::kRamped)),
      mpGateOrFilter(MakeDistortionParameter(u"Gate/Filter", 1.0f, 0.0f, TFilterDeviceParameter::kSwitch)),
      mpType(MakeDistortionParameter(u"Type", 1.0f, 1.0f, TFilterDeviceParameter::kSwitch)) {
  AddParameterMember(mpThreshold.Get(), TString(u"mpThreshold"));
  AddParameterMember(mpLpOrClamp.Get(), TString(u"mpLpOrClamp"));
  AddParameterMember(mpWetOut.Get(), TString(u"mpWetOut"));
  AddParameterMember(mpDryOut.Get(), TString(u"mpDryOut"));
  AddParameterMember(mpGateOrFilter.Get(), TString(u"mpGateOrFilter"));
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  InitTypeName();
}

TDistortionDevice::~TDistortionDevice() = default;

void TDistortionDevice::ReadLegacyChunk(TFile& file) {
  const uint8_t active = ReadLegacyChunkByte(file);
  const auto type = static_cast<int8_t>(ReadLegacyChunkByte(file));
  const float threshold = ReadLegacyChunkFloat(file);
  const float lpOrClamp = ReadLegacyChunkFloat(file);
  const uint8_t gateOrFilter = ReadLegacyChunkByte(file);
  const int32_t wet = ReadLegacyChunkInt32(file);
  const int32_t dry = ReadLegacyChunkInt32(file);
  SetActiveAudioValue(active != 0);
  mpType->AudioValue().SetValue(static_cast<float>(type));
  mpThreshold->AudioValue().SetValue(threshold);
  mpLpOrClamp->AudioValue().SetValue(lpOrClamp);
  mpGateOrFilter->AudioValue().SetValue(static_cast<float>(gateOrFilter));
  mpWetOut->AudioValue().SetValue(static_cast<float>(wet));
  mpDryOut->AudioValue().SetValue(static_cast<float>(dry));
}
