#pragma once

// TPdcTestDelayDevice ("PDC Test Delay"): delays both channels by "Latency" milliseconds and,
// while "Report" is on, reports that delay as its latency, so that the delay compensation of
// chains and engine can be tried out. Offered only in the development environment; songs that
// hold it load anywhere.
//
// Parameters after "IsActive": "Latency" (0 to 1000 ms, ramped), "Report" (switch). No plain
// members, no old chunk. GUI thread.

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TPdcTestDelayDevice : public TEffectDevice {
public:
  static constexpr float kMaximumDelayMs = 1000.0f;

  static TString DeviceName();

  TPdcTestDelayDevice();

  TFilterDeviceParameter& DelayInMs() const { return *mpDelayInMs; }
  TFilterDeviceParameter& ReportLatency() const { return *mpReportLatency; }

private:
  TPtr<TFilterDeviceParameter> mpDelayInMs;
  TPtr<TFilterDeviceParameter> mpReportLatency;
};
