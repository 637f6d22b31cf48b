#include "model/devices/distortion/LofiDevice.h"

#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/distortion/Lofi2Device.h"

namespace {

TPtr<TFilterDeviceParameter> MakeLofiParameter(const char16_t* name, float maximum, float defaultValue,
                                               TFilterDeviceParameter::TParameterType type,
                                               TValueConverter<float>* converter = nullptr) {
  return MakeDeviceParameter(name, 0.0f, maximum, defaultValue, type, TFilterDeviceParameter::kUnipolar,
                             TFilterDeviceParameter::kDeviceOnly, converter);
}

}  // namespace

TString TLofiDevice::DeviceName() { return TString(u"LofiMat"); }

TLofiDevice::TLofiDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpBitCrunsh(MakeLofiParameter(u"Bit Crunch", 16.0f, 8.0f, TFilterDeviceParameter::kRamped,
                                    NewLofiBitCrunchConverter())),
      mpQuality(MakeLofiParameter(u"Quality", 1.0f, 0.5f, TFilterDeviceParameter::kRamped)),
      mpNoise(MakeLofiParameter(u"Noise", 100.0f, 0.0f, TFilterDeviceParameter::kRamped)),
      mpWetOut(MakeLofiParameter(u"Wet Mix", 100.0f, 100.0f, TFilterDeviceParameter::kRamped,
                                 new TVolumeValueConverter(0.0f, 1.0f))),
      mpDryOut(MakeLofiParameter(u"Dry Mix", 100.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                 new TVolumeValueConverter(0.0f, 1.0f))),
      mpInterpolate(MakeLofiParameter(u"Smooth", 1.0f, 0.0f, TFilterDeviceParameter::kSwitch)) {
  AddParameterMember(mpBitCrunsh.Get(), TString(u"mpBitCrunsh"));
  AddParameterMember(mpQuality.Get(), TString(u"mpQuality"));
  AddParameterMember(mpNoise.Get(), TString(u"mpNoise"));
  AddParameterMember(mpWetOut.Get(), TString(u"mpWetOut"));
  AddParameterMember(mpDryOut.Get(), TString(u"mpDryOut"));
  AddParameterMember(mpInterpolate.Get(), TString(u"mpInterpolate"));
  InitTypeName();
}

TLofiDevice::~TLofiDevice() = default;

void TLofiDevice::ReadLegacyChunk(TFile& file) {
  const uint8_t active = ReadLegacyChunkByte(file);
  const uint8_t smooth = ReadLegacyChunkByte(file);
  const float bitCrunch = ReadLegacyChunkFloat(file);
  const float quality = ReadLegacyChunkFloat(file);
  const int32_t noise = ReadLegacyChunkInt32(file);
  const int32_t wet = ReadLegacyChunkInt32(file);
  const int32_t dry = ReadLegacyChunkInt32(file);
  SetActiveAudioValue(active != 0);
  mpBitCrunsh->AudioValue().SetValue(bitCrunch);
  mpQuality->AudioValue().SetValue(quality);
  mpNoise->AudioValue().SetValue(static_cast<float>(noise));
  mpWetOut->AudioValue().SetValue(static_cast<float>(wet));
  mpDryOut->AudioValue().SetValue(static_cast<float>(dry));
  mpInterpolate->AudioValue().SetValue(static_cast<float>(smooth));
}
