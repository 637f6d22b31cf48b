/*
 * Defines the document side of a distorting filter effect: five parameters with ranges, defaults
 * and converters, and the oversampling switch. All of it happens in the constructor, which first
 * builds the parameters and then registers the switch and the parameters in the order in which
 * they are saved. No audio is processed here.
 */
#include "model/devices/filters/FilterDistortionDevice.h"

#include "document/NamingRules.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/InertiaValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

// The upper bound is also the default of Inertia, so changing it moves the starting value of new
// devices too.
constexpr float kScreamInertiaMinimum = 0.00006103515625f;  // 2^-14
constexpr float kScreamInertiaMaximum = 0.015625f;          // 2^-6

}  // namespace

TString FilterDistortionDeviceName() { return TString(u"Scream Filter"); }

// Type is quantized over 0 to 1, so its value is the index into the two names. Cutoff starts at
// the top of its range, which its converter shows as 22050.
TFilterDistortionDevice::TFilterDistortionDevice()
    : TEffectDevice(FilterDistortionDeviceName(), FilterDistortionDeviceName(), TString()),
      mpFilterType(MakeDeviceParameter(
          TString(u"Type"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
          TFilterDeviceParameter::kDeviceOnly,
          new TEnumValueConverter<float>(TStringDeque{TString(u"LowPass"), TString(u"HighPass")}))),
      mpDrive(MakeDeviceParameter(TString(u"Distortion"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpCutoff(MakeDeviceParameter(TString(u"Cutoff"), 0.0f, 1.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                   new TFrequencyValueConverter(0.0f, 22050.0f))),
      mpResonance(MakeDeviceParameter(TString(u"Resonance"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpInertia(MakeDeviceParameter(TString(u"Inertia"), kScreamInertiaMinimum, kScreamInertiaMaximum,
                                    kScreamInertiaMaximum, TFilterDeviceParameter::kRamped,
                                    TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                    new TInertiaValueConverter<float>())) {
  mOversample.SetValue(false);
  // The element name is derived from the member name, so a different string here would change what
  // is written to and looked for in documents.
  AddObservableMember(mOversample, MemberNameToElementName(TString(u"mOversample")), kXmlReadWrite | kUndoable);
  // These strings decide the saved names, independently of the shown ones: the parameter shown as
  // "Distortion" is saved as "Drive".
  AddParameterMember(mpFilterType.Get(), TString(u"mpFilterType"));
  AddParameterMember(mpDrive.Get(), TString(u"mpDrive"));
  AddParameterMember(mpCutoff.Get(), TString(u"mpCutoff"));
  AddParameterMember(mpResonance.Get(), TString(u"mpResonance"));
  AddParameterMember(mpInertia.Get(), TString(u"mpInertia"));
  InitTypeName();
}
