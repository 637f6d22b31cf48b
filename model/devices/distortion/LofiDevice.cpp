/*
 * Sets up the first lo-fi effect and loads its old binary chunk. The constructor builds the
 * parameters through one local helper and registers them under their saved names. ReadLegacyChunk
 * then fills those same parameters from a fixed field order, which is not the order of
 * registration.
 */
#include "model/devices/distortion/LofiDevice.h"

#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/distortion/Lofi2Device.h"

namespace {

// Fixes the minimum at 0 for the whole device. Without a converter argument, as for Quality, Noise
// and Smooth, a null pointer is passed on.
TPtr<TFilterDeviceParameter> MakeLofiParameter(const char16_t* name, float maximum, float defaultValue,
                                               TFilterDeviceParameter::TParameterType type,
                                               TValueConverter<float>* converter = nullptr) {
  return MakeDeviceParameter(name, 0.0f, maximum, defaultValue, type, TFilterDeviceParameter::kUnipolar,
                             TFilterDeviceParameter::kDeviceOnly, converter);
}

}  // namespace

TString TLofiDevice::DeviceName() { return TString(u"LofiMat"); }

// Bit Crunch is stored as 0 .. 16 here while the shared converter displays 1 .. 16; in LofiMat 2
// both ranges are 1 .. 16. Wet and dry are stored as 0 .. 100, unlike the 0 .. 1 their volume
// converters are built with.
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
  // The spelling "BitCrunsh" is part of the saved format and must stay as it is for old songs to
  // find their value.
  AddParameterMember(mpBitCrunsh.Get(), TString(u"mpBitCrunsh"));
  AddParameterMember(mpQuality.Get(), TString(u"mpQuality"));
  AddParameterMember(mpNoise.Get(), TString(u"mpNoise"));
  AddParameterMember(mpWetOut.Get(), TString(u"mpWetOut"));
  AddParameterMember(mpDryOut.Get(), TString(u"mpDryOut"));
  AddParameterMember(mpInterpolate.Get(), TString(u"mpInterpolate"));
  InitTypeName();
}

void TLofiDevice::ReadLegacyChunk(TFile& file) {
  // The list order is the byte order of the chunk: two single bytes, then five fields of four
  // bytes, 1 + 1 + 5 × 4 = 22. Moving an entry would load the wrong bytes into the parameters
  // after it. Smooth comes second here although it is registered last.
  ReadLegacyChunkFields(file, *this, {LegacyChunkActive(), LegacyChunkByte(*mpInterpolate),
                                      LegacyChunkFloat(*mpBitCrunsh), LegacyChunkFloat(*mpQuality),
                                      LegacyChunkInt32(*mpNoise), LegacyChunkInt32(*mpWetOut),
                                      LegacyChunkInt32(*mpDryOut)});
}
