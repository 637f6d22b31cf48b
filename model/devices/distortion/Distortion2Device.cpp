/*
 * Declares the four-curve distortion's parameters and its oversampling switch, and registers them
 * for saving. There is no other logic here: the constructor does all the work.
 */
#include "model/devices/distortion/Distortion2Device.h"

#include "document/NamingRules.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"

TString TDistortion2Device::DeviceName() { return TString(u"Distortion 2"); }

// The device name "Distortion 2" differs from the display name "Distortion", which keeps it
// distinct from TDistortionDevice, whose device name is "Distortion". The Type names must follow
// the order of TCurve, because the value is the index. Tone is stored as 0 .. 1 but shown in
// percent from -100 to 100, so its default of 0.5 is the centre.
TDistortion2Device::TDistortion2Device()
    : TEffectDevice(DeviceName(), TString(u"Distortion"), TString()),
      mpType(MakeDeviceParameter(
          u"Type", 0.0f, 3.0f, 0.0f, TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
          TFilterDeviceParameter::kDeviceOnly,
          new TEnumValueConverter<float>(
              TStringDeque{TString(u"Razor"), TString(u"Shape"), TString(u"Fold"), TString(u"Shift")}))),
      mpDrive(MakeDeviceParameter(u"Drive", 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpTone(MakeDeviceParameter(u"Tone", 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                 TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                 new TValueConverter<float>(TRange<float>(-100.0f, 100.0f), TString(u"%"), TString(),
                                                            TString(u"%.3f"), TString(u"%g")))),
      mpWetOut(MakeMixLevelParameter(u"Wet Mix", 1.0f)),
      mpDryOut(MakeMixLevelParameter(u"Dry Mix", 0.0f)) {
  // A plain observable rather than a parameter, registered ahead of the parameters, so it comes
  // first in the member order.
  AddObservableMember(mOversample, MemberNameToElementName(TString(u"mOversample")), kXmlReadWrite | kUndoable);
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  AddParameterMember(mpDrive.Get(), TString(u"mpDrive"));
  AddParameterMember(mpTone.Get(), TString(u"mpTone"));
  AddParameterMember(mpWetOut.Get(), TString(u"mpWetOut"));
  AddParameterMember(mpDryOut.Get(), TString(u"mpDryOut"));
  InitTypeName();
}
