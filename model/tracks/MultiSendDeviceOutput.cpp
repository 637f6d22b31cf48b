#include "model/tracks/MultiSendDeviceOutput.h"

#include "base/text/NumberFormatting.h"
#include "model/devices/FilterDeviceParameter.h"

namespace {

// Output 0 uses the plain names, output i >= 1 appends a blank and i + 1.
TString MultiSendParameterName(const char16_t* name, int index) {
  return index == 0 ? TString(name) : TString(name) + TString(u" ") + IntToString(index + 1, TString(u"%d"));
}

}  // namespace

TMultiSendDeviceOutput::TMultiSendDeviceOutput(TMultiSendDevice& device, int index)
    : mIndex(index),
      mDevice(device),
      mpReceiver(new TFilterDeviceParameter(MultiSendParameterName(u"Receiver", index), TRange<float>(0.0f, 255.0f),
                                            0.0f, TFilterDeviceParameter::kQuantized,
                                            TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {}

TMultiSendDeviceOutput::~TMultiSendDeviceOutput() = default;

int TMultiSendDeviceOutput::ReceiverIndex() const {
  const float value = mpReceiver->mValue.Value();
  return value < 0.0f ? -1 : static_cast<int>(value + 0.5f);
}
