#include "model/devices/utility/PdcTestDelayDevice.h"

#include "model/devices/NativeDeviceParameter.h"

TString TPdcTestDelayDevice::DeviceName() { return TString(u"PDC Test Delay"); }

TPdcTestDelayDevice::TPdcTestDelayDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpDelayInMs(MakeDeviceParameter(TString(u"Latency"), 0.0f, kMaximumDelayMs, 200.0f,
                                      TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                      TFilterDeviceParameter::kDeviceOnly,
                                      new TValueConverter<float>(TRange<float>(0.0f, kMaximumDelayMs), TString(u"ms"),
                                                                 TString(), TString(u"%.3f"), TString(u"%g")))),
      mpReportLatency(MakeDeviceParameter(TString(u"Report"), 0.0f, 1.0f, 1.0f, TFilterDeviceParameter::kSwitch,
                                          TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {
  AddParameterMember(mpDelayInMs.Get(), TString(u"mpDelayInMs"));
  AddParameterMember(mpReportLatency.Get(), TString(u"mpReportLatency"));
  InitTypeName();
}
