#include "model/devices/utility/StereoExpanderDevice.h"

#include "document/NamingRules.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

#include <cmath>
#include <string>

TStereoExpanderConverter::TStereoExpanderConverter()
    : TValueConverter<float>(TRange<float>(-100.0f, 100.0f), TString(), TString(), TString(u"%.3f"),
                             TString(u"%g")) {
  SetSteps(1.0f, 10.0f);
}

TStereoExpanderConverter::~TStereoExpanderConverter() = default;

TString TStereoExpanderConverter::ValueToString(float value, const TRange<float>& range) const {
  const float scaled = value * 100.0f;
  // Values too large for an int name none of the points.
  const int n = std::fabs(scaled) < 1e9f ? static_cast<int>(scaled) : -1;
  if (n == 0) {
    return TString(u"Mono");
  }
  if (n == 50) {
    return TString(u"Normal");
  }
  if (n == 100) {
    return TString(u"Expanded");
  }
  return TValueConverter<float>::ValueToString(value, range);
}

bool TStereoExpanderConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  std::string lower = text.ToStdString(TString::kEncodingUtf8);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (lower.find("mono") != std::string::npos) {
    value = 0.0f;
    return true;
  }
  if (lower.find("normal") != std::string::npos) {
    value = 0.5f;
    return true;
  }
  if (lower.find("expanded") != std::string::npos) {
    value = 1.0f;
    return true;
  }
  return TValueConverter<float>::StringToValue(value, text, range);
}

TString TStereoExpanderDevice::DeviceName() { return TString(u"Stereo Expander"); }

TStereoExpanderDevice::TStereoExpanderDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString(u"Stereo X")),
      mpStereoWidth(MakeDeviceParameter(TString(u"Expand"), 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                        TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                        new TStereoExpanderConverter())),
      mpSurroundWidth(MakeDeviceParameter(TString(u"Surround"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                          TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {
  AddObservableMember(mMonoMixMode, MemberNameToElementName(TString(u"mMonoMixMode")), kXmlReadWrite | kUndoable);
  AddParameterMember(mpStereoWidth.Get(), TString(u"mpStereoWidth"));
  AddParameterMember(mpSurroundWidth.Get(), TString(u"mpSurroundWidth"));
  InitTypeName();
}

void TStereoExpanderDevice::ReadLegacyChunk(TFile& file) {
  ReadLegacyChunkFields(file, *this, {LegacyChunkActive(), LegacyChunkFloat(*mpStereoWidth)});
}
