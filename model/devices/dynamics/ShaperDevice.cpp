/*
 * Builds the shaper's five parameters in the raw units of the old device and registers them for
 * saving. Two local helpers supply the common flags and the converters with explicit step sizes.
 * ReadLegacyChunk stores the old file's numbers straight into these parameters, which works
 * without scaling because the ranges are kept in the file's own units.
 */
#include "model/devices/dynamics/ShaperDevice.h"

#include "dsp/converters/ValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

TPtr<TFilterDeviceParameter> MakeShaperParameter(const char16_t* name, float minimum, float maximum,
                                                 float defaultValue, TValueConverter<float>* converter) {
  return MakeDeviceParameter(name, minimum, maximum, defaultValue, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly, converter);
}

// Returns a bare new pointer that the caller must hand on at once, as the constructor does by
// passing it directly to MakeShaperParameter. Both steps are in the parameter's own units, so the
// attack moves by 10 or 100 samples.
TValueConverter<float>* NewShaperConverter(float minimum, float maximum, const char16_t* unit, const char16_t* format,
                                           const char16_t* scanFormat, float smallStep, float largeStep) {
  auto* converter = new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(),
                                               TString(format), TString(scanFormat));
  converter->SetSteps(smallStep, largeStep);
  return converter;
}

}  // namespace

TString TShaperDevice::DeviceName() { return TString(u"Shaper"); }

// Threshold is the one parameter without a converter of its own. Gain is an amplitude factor: its
// default of 1.3 is about +2.3 dB and its maximum of 4 about +12 dB.
TShaperDevice::TShaperDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpThreshold(MakeShaperParameter(u"Threshold", 1.0f, 16383.0f, 8384.0f, nullptr)),
      mpRatio(MakeShaperParameter(u"Ratio", 1.0f, 16.0f, 3.0f,
                                  NewShaperConverter(1.0f, 16.0f, u"", u"%.3f", u"%g", 1.0f, 2.0f))),
      mpAttack(MakeShaperParameter(u"Attack", 4.0f, 8820.0f, 1000.0f,
                                   NewShaperConverter(4.0f, 8820.0f, u"ms", u"%.0f", u"%f", 10.0f, 100.0f))),
      mpRelease(MakeShaperParameter(u"Release", 1323.0f, 132300.0f, 100000.0f,
                                    NewShaperConverter(1323.0f, 132300.0f, u"ms", u"%.0f", u"%f", 100.0f, 1000.0f))),
      mpGain(MakeShaperParameter(u"Gain", 0.0f, 4.0f, 1.3f, new TVolumeValueConverter(0.0f, 4.0f))) {
  AddParameterMember(mpThreshold.Get(), TString(u"mpThreshold"));
  AddParameterMember(mpRatio.Get(), TString(u"mpRatio"));
  AddParameterMember(mpAttack.Get(), TString(u"mpAttack"));
  AddParameterMember(mpRelease.Get(), TString(u"mpRelease"));
  AddParameterMember(mpGain.Get(), TString(u"mpGain"));
  InitTypeName();
}

void TShaperDevice::ReadLegacyChunk(TFile& file) {
  // The skipped byte carries no value but must stay in the list, or the threshold would be read
  // one byte too early. The whole chunk takes 1 + 1 + 5 * 4 = 22 bytes, in the same order as the
  // registered members.
  ReadLegacyChunkFields(file, *this, {LegacyChunkActive(), LegacyChunkSkipped(TLegacyChunkField::kByte),
                                      LegacyChunkInt32(*mpThreshold), LegacyChunkFloat(*mpRatio),
                                      LegacyChunkInt32(*mpAttack), LegacyChunkInt32(*mpRelease),
                                      LegacyChunkFloat(*mpGain)});
}
