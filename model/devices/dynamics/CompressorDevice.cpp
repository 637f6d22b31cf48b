/*
 * Defines the compressor's controls and restores them from the old binary format. Threshold is
 * kept as a base-2 logarithm and makeup as a linear factor, so both rely on a converter for their
 * dB text, while ratio and times are stored as shown. ReadLegacyChunk works in two phases, first
 * reading everything into locals and then writing to the parameters the constructor created.
 */
#include "model/devices/dynamics/CompressorDevice.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/dynamics/CompressorThresholdValueConverter.h"

#include <cmath>

namespace {

// Milliseconds with three decimals.
TValueConverter<float>* NewCompressorTimeConverter(float maximum, float smallStep, float largeStep) {
  // The lower end 0.001 equals the minimum of the attack and release parameters, and both callers
  // repeat their parameter's maximum here, so stored and displayed milliseconds agree. The two
  // maxima have to be changed together.
  auto* converter = new TValueConverter<float>(TRange<float>(0.001f, maximum), TString("ms"), TString(),
                                               TString("%.3f"), DefaultFloatScanFormat());
  converter->SetSteps(smallStep, largeStep);
  return converter;
}

TPtr<TFilterDeviceParameter> MakeCompressorParameter(const char16_t* name, float minimum, float maximum,
                                                     float defaultValue, TValueConverter<float>* converter) {
  return MakeDeviceParameter(name, minimum, maximum, defaultValue, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly, converter);
}

}  // namespace

TString TCompressorDevice::DeviceName() { return TString(u"Compressor"); }

// kLimitRatio serves as the parameter's maximum, the display maximum and the value shown as
// "LIMIT", so the top of the range is the limiter setting. Makeup is a linear factor: its maximum
// of 6 is about +15.56 dB.
TCompressorDevice::TCompressorDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      // -20 dB: log2(32767 × 0.1).
      mpLogThreshold(MakeCompressorParameter(u"Threshold", 0.0f, 15.0f, 11.678028f,
                                             new TCompressorThresholdValueConverter())),
      mpRatio(MakeCompressorParameter(u"Ratio", 1.0f, kLimitRatio, 2.0f,
                                      new TSpecialValueValueConverter<float>(
                                          TRange<float>(1.0f, kLimitRatio), TString(":1"), TString(), kLimitRatio,
                                          TString("LIMIT"), TString("%.3f"), DefaultFloatScanFormat()))),
      mpAttack(MakeCompressorParameter(u"Attack", 0.001f, 10.0f, 0.1f, NewCompressorTimeConverter(10.0f, 0.1f, 1.0f))),
      mpRelease(
          MakeCompressorParameter(u"Release", 0.001f, 100.0f, 10.0f, NewCompressorTimeConverter(100.0f, 1.0f, 10.0f))),
      // +3 dB.
      mpGain(MakeDeviceParameter(u"Makeup", 0.0f, 6.0f, 1.4125376f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kMixerAndDevice,
                                 new TVolumeValueConverter(0.0f, 6.0f))) {
  // Two saved names differ from the labels: "Threshold" on screen is saved as "LogThreshold", and
  // "Makeup" as "Gain".
  AddParameterMember(mpLogThreshold.Get(), TString(u"mpLogThreshold"));
  AddParameterMember(mpRatio.Get(), TString(u"mpRatio"));
  AddParameterMember(mpAttack.Get(), TString(u"mpAttack"));
  AddParameterMember(mpRelease.Get(), TString(u"mpRelease"));
  AddParameterMember(mpGain.Get(), TString(u"mpGain"));
  InitTypeName();
}

void TCompressorDevice::ReadLegacyChunk(TFile& file) {
  const uint8_t active = ReadLegacyChunkByte(file);
  // The second byte is read and dropped to move the file position on; without this call every
  // following float would start one byte early.
  ReadLegacyChunkByte(file);
  // The local array holds the floats until the last read has succeeded. Writing straight to the
  // parameters would leave the device half loaded if a later read threw.
  float values[5] = {};
  for (float& value : values) {
    value = ReadLegacyChunkFloat(file);
  }
  // First change to the device; from here on nothing more is read from the file.
  SetActiveAudioValue(active != 0);
  // A threshold outside 0 .. 15 (or none at all) would leave the gain undefined.
  values[0] = TCompressorThresholdValueConverter::LimitThreshold(values[0]);
  // The order mirrors the floats in the chunk, because the loop pairs value and parameter by index
  // alone. Swapping two entries would still compile but load, say, the attack time as the ratio.
  TFilterDeviceParameter* const parameters[] = {mpLogThreshold.Get(), mpRatio.Get(), mpAttack.Get(), mpRelease.Get(),
                                                mpGain.Get()};
  for (int i = 0; i < 5; ++i) {
    parameters[i]->AudioValue().SetValue(values[i]);
  }
}
