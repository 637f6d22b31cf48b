/*
 * Turns the document's delay time and report switch into a running delay and a reported latency.
 * Delay notifications and sample rate changes both go through UpdateDelay, which sets the two
 * lines, the tail length and the count that LatencyInSamples reads. The report switch changes only
 * what is reported, not the delay itself.
 */
#include "devices/utility/PdcTestDelayDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/PdcTestDelayDevice.h"

#include <algorithm>
#include <cmath>

TPdcTestDelayDspDevice::TPdcTestDelayDspDevice(TPdcTestDelayDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpDelayDevice(document) {
  mLeftLine.Reserve(SampleRate() + 1);
  mRightLine.Reserve(SampleRate() + 1);
  AddParameterNotifiers<&TPdcTestDelayDspDevice::OnParameterChanged>(
      {&document->DelayInMs().AudioValue(), &document->ReportLatency().AudioValue()});
}

TPdcTestDelayDspDevice::~TPdcTestDelayDspDevice() {
  mLeftLine.Release();
  mRightLine.Release();
}

void TPdcTestDelayDspDevice::OnParameterChanged(TObservable* sender) {
  if (sender == &mpDelayDevice->DelayInMs().AudioValue()) {
    // Automation and files may send values outside the parameter's range.
    const float delay =
        std::clamp(mpDelayDevice->DelayInMs().AudioValue().Value(), 0.0f, TPdcTestDelayDevice::kMaximumDelayMs);
    // Compared after clamping: values of 1200 and then 1500 both become 1000 ms, so the second
    // announces nothing.
    const bool changed = delay != mDelayMs;
    mDelayMs = delay;
    // The new delay first: the latency's watchers read it when they hear of the change.
    UpdateDelay();
    if (changed) {
      LatencyChangedObservable().Notify(TObservable::kDidChange);
    }
  } else if (sender == &mpDelayDevice->ReportLatency().AudioValue()) {
    const bool report = mpDelayDevice->ReportLatency().AudioValue().Value() > 0.5f;
    if (report != mReport) {
      mReport = report;
      LatencyChangedObservable().Notify(TObservable::kDidChange);
    }
  }
}

void TPdcTestDelayDspDevice::UpdateDelay() {
  const int samples = static_cast<int>(std::lround(static_cast<float>(SampleRate()) / 1000.0f * mDelayMs));
  mDelaySamples = std::max(samples, 0);
  if (mDelaySamples < 1) {
    mDelaySamples = 0;
    mLeftLine.SetDelay(0, false);
    mRightLine.SetDelay(0, false);
  } else {
    // At 44100 Hz, 10 ms gives 441 samples, so the lines are set to 442; the setting 0 means no
    // delay, which Process tests.
    mLeftLine.SetDelay(mDelaySamples + 1, true);
    mRightLine.SetDelay(mDelaySamples + 1, true);
  }
  SetTailLength(mDelaySamples);
}

int TPdcTestDelayDspDevice::LatencyInSamples() const { return mReport ? mDelaySamples : 0; }

int TPdcTestDelayDspDevice::LatencyBoundInSamples() const {
  // Ignores the current delay and the report switch: at 44100 Hz this is 44100.
  return static_cast<int>(
      std::lround(static_cast<float>(SampleRate()) / 1000.0f * TPdcTestDelayDevice::kMaximumDelayMs));
}

void TPdcTestDelayDspDevice::SetSampleRate(int rate) {
  // A delay of n samples uses a line of n + 1; 1000 ms is `rate` samples.
  mLeftLine.Reserve(rate + 1);
  mRightLine.Reserve(rate + 1);
  // Runs after the lines have room for the new rate. It reads SampleRate(), not `rate`, so
  // SampleRate() must already return the new rate here.
  UpdateDelay();
}

void TPdcTestDelayDspDevice::Reset() {
  mLeftLine.Clear();
  mRightLine.Clear();
}

void TPdcTestDelayDspDevice::Process(float* left, float* right, int frames) {
  // Both lines are set together, so the left one answers for both.
  if (mLeftLine.Delay() != 0) {
    mLeftLine.Process(left, left, frames);
    mRightLine.Process(right, right, frames);
  }
}

void TPdcTestDelayDspDevice::ProcessBypassed(float* left, float* right, int frames) { Process(left, right, frames); }
