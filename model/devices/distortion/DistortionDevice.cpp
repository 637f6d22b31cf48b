/*
 * Sets up the first-generation distortion with its original value ranges and reads its old binary
 * chunk into the same parameters.
 */
#include "model/devices/distortion/DistortionDevice.h"

#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

// The lower end is always 0 and the polarity unipolar; maximum, default and type vary.
TPtr<TFilterDeviceParameter> MakeDistortionParameter(const char16_t* name, float maximum, float defaultValue,
                                                     TFilterDeviceParameter::TParameterType type) {
  return MakeDeviceParameter(name, 0.0f, maximum, defaultValue, type, TFilterDeviceParameter::kUnipolar,
                             TFilterDeviceParameter::kDeviceOnly);
}

}  // namespace

TString TDistortionDevice::DeviceName() { return TString(u"Distortion"); }

// Values keep the old scales instead of 0 .. 1: threshold and LP/Clamp run to 32768, and the mix
// amounts count in 128ths, so the default wet of 13 is about a tenth. Type starts at 1, the hard
// clipper.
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

void TDistortionDevice::ReadLegacyChunk(TFile& file) {
  // The entries follow the chunk's byte order, not the registration order. Their widths add up to
  // the 19 bytes: 1 + 1 + 4 + 4 + 1 + 4 + 4. Changing an entry's kind or place would shift or
  // misread the fields after it.
  ReadLegacyChunkFields(file, *this, {LegacyChunkActive(), LegacyChunkSignedByte(*mpType),
                                      LegacyChunkFloat(*mpThreshold), LegacyChunkFloat(*mpLpOrClamp),
                                      LegacyChunkByte(*mpGateOrFilter), LegacyChunkInt32(*mpWetOut),
                                      LegacyChunkInt32(*mpDryOut)});
}
