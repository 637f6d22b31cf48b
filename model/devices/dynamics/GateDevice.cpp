/*
 * Creates the gate's five parameters and makes them loadable from both song formats. The
 * initialiser list builds them through two local factories, and the constructor body then
 * registers them by member name. ReadLegacyChunk later fills the same parameters from the old
 * binary layout. No audio is processed here.
 */
#include "model/devices/dynamics/GateDevice.h"

#include "base/text/NumberFormatting.h"
#include "dsp/DspConstants.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

#include <cmath>

namespace {

TPtr<TFilterDeviceParameter> MakeGateParameter(const char16_t* name, float minimum, float maximum, float defaultValue,
                                               TValueConverter<float>* converter) {
  return MakeDeviceParameter(name, minimum, maximum, defaultValue, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly, converter);
}

// Milliseconds with one decimal.
TPtr<TFilterDeviceParameter> MakeGateTime(const char16_t* name, float minimum, float maximum, float defaultValue) {
  // The same bounds go to the converter and to the parameter, so the shown and the stored range
  // stay equal. The default attack of 5 is formatted as 5.0.
  return MakeGateParameter(name, minimum, maximum, defaultValue,
                           new TValueConverter<float>(TRange<float>(minimum, maximum), TString("ms"), TString(),
                                                      TString("%.1f"), DefaultFloatScanFormat()));
}

}  // namespace

TString TGateDevice::DeviceName() { return TString(u"Gate"); }

TGateDevice::TGateDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      // -36 dB; the threshold is shown as a level up to -6 dB.
      mpThreshold(MakeGateParameter(u"Threshold", 0.0f, 1.0f,
                                    static_cast<float>(std::exp(-36.0 * kDecibelsToNaturalLog)),
                                    new TVolumeValueConverter(0.0f, 0.5011872f))),
      mpAttackInMs(MakeGateTime(u"Attack", 1.0f, 200.0f, 5.0f)),
      mpHoldInMs(MakeGateTime(u"Hold", 0.0f, 250.0f, 20.0f)),
      mpReleaseInMs(MakeGateTime(u"Release", 5.0f, 1500.0f, 200.0f)),
      mpGatedVolume(MakeGateParameter(u"Floor Vol.", 0.0f, 1.0f, 0.0f, new TVolumeValueConverter(0.0f, 1.0f))) {
  // The name strings lead to the saved element names, mpAttackInMs to "AttackInMs", so changing
  // one breaks the loading of existing songs.
  AddParameterMember(mpThreshold.Get(), TString(u"mpThreshold"));
  AddParameterMember(mpAttackInMs.Get(), TString(u"mpAttackInMs"));
  AddParameterMember(mpHoldInMs.Get(), TString(u"mpHoldInMs"));
  AddParameterMember(mpReleaseInMs.Get(), TString(u"mpReleaseInMs"));
  AddParameterMember(mpGatedVolume.Get(), TString(u"mpGatedVolume"));
  InitTypeName();
}

void TGateDevice::ReadLegacyChunk(TFile& file) {
  // The list follows the byte order of the file, which puts release before hold, unlike the
  // registration above. The fields take 1 + 5 * 4 = 21 bytes. Int32 and float are equally long, so
  // confusing the two would shift nothing and just yield wrong values.
  ReadLegacyChunkFields(file, *this, {LegacyChunkActive(), LegacyChunkFloat(*mpThreshold),
                                      LegacyChunkInt32(*mpAttackInMs), LegacyChunkInt32(*mpReleaseInMs),
                                      LegacyChunkFloat(*mpHoldInMs), LegacyChunkFloat(*mpGatedVolume)});
}
