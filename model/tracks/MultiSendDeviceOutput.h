#pragma once

// TMultiSendDeviceOutput: one output of a multi-send device, a run-time object whose saved
// parts are the device's registered members. This form holds the receiver parameter: the
// number of the send track (in a track chain) that the output feeds, -1 for none.

#include "base/core/Ptr.h"

class TFilterDeviceParameter;
class TMultiSendDevice;

class TMultiSendDeviceOutput {
public:
  TMultiSendDeviceOutput(TMultiSendDevice& device, int index);
  ~TMultiSendDeviceOutput();
  TMultiSendDeviceOutput(const TMultiSendDeviceOutput&) = delete;
  TMultiSendDeviceOutput& operator=(const TMultiSendDeviceOutput&) = delete;

  int Index() const { return mIndex; }
  TMultiSendDevice& Device() const { return mDevice; }
  TFilterDeviceParameter& Receiver() const { return *mpReceiver; }
  // -1 below 0, else the receiver value to the nearest integer, halves upward.
  int ReceiverIndex() const;

private:
  int mIndex;
  TMultiSendDevice& mDevice;
  TPtr<TFilterDeviceParameter> mpReceiver;
};
