/*
 * Builds the reverb's five ramped, unipolar 0 .. 1 parameters and registers each under its member
 * name, then closes setup with InitTypeName. Songs saved in the old binary form reach the same
 * parameters through ReadLegacyChunk.
 */
#include "model/devices/delay_reverb/ReverbDevice.h"

#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

TPtr<TFilterDeviceParameter> MakeReverbParameter(const char16_t* name, float defaultValue,
                                                 TValueConverter<float>* converter = nullptr) {
  // Range and kinds are fixed here, so callers choose just name, default and converter. Without a
  // converter, null is passed on.
  return MakeDeviceParameter(TString(name), 0.0f, 1.0f, defaultValue, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly, converter);
}

}  // namespace

TString TReverbDevice::DisplayName() { return TString(u"Reverb"); }

TReverbDevice::TReverbDevice()
    : TEffectDevice(DisplayName(), DisplayName(), TString()),
      mpSend(MakeReverbParameter(u"Wet Mix", 1.0f, new TVolumeValueConverter(0.0f, 1.0f))),
      mpRoomSize(MakeReverbParameter(u"Room Size", 0.4f)),
      mpWidth(MakeReverbParameter(u"Width", 0.7f)),
      mpDamp(MakeReverbParameter(u"Damp", 0.2f)),
      mpDryMix(MakeReverbParameter(u"Dry Mix", 1.0f, new TVolumeValueConverter(0.0f, 1.0f))) {
  AddParameterMember(mpSend.Get(), TString(u"mpSend"));
  AddParameterMember(mpRoomSize.Get(), TString(u"mpRoomSize"));
  AddParameterMember(mpWidth.Get(), TString(u"mpWidth"));
  AddParameterMember(mpDamp.Get(), TString(u"mpDamp"));
  AddParameterMember(mpDryMix.Get(), TString(u"mpDryMix"));
  InitTypeName();
}

void TReverbDevice::ReadLegacyChunk(TFile& file) {
  // This list is the byte order of the old chunk, not the registration order: Damp comes before
  // Width, and Dry Mix before Wet Mix. Swapping entries would still read without error but put
  // values into the wrong parameters.
  ReadLegacyChunkFields(file, *this, {LegacyChunkActive(), LegacyChunkFloat(*mpRoomSize),
                                      LegacyChunkFloat(*mpDamp), LegacyChunkFloat(*mpWidth),
                                      LegacyChunkFloat(*mpDryMix), LegacyChunkFloat(*mpSend)});
}
