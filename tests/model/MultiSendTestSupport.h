#pragma once

// Send devices for the tests of the track operations, the track chain and the multi-send
// device: one output registered as the send device registers it, and three as the multiband
// send registers them.

#include "model/devices/MultiSendDevice.h"

class TTestSendDevice : public TMultiSendDevice {
public:
  TTestSendDevice() : TMultiSendDevice(TString(u"#Send"), 1) {
    RegisterSendAmount(0);
    RegisterSendPan();
    RegisterDestSendTrack(0);
    RegisterMuteSource(0);
    RegisterSmoothParameterChanges();
    RegisterApplyPostVolume();
    InitTypeName();
  }
};

class TTestMultibandSendDevice : public TMultiSendDevice {
public:
  TTestMultibandSendDevice() : TMultiSendDevice(TString(u"#Multiband Send"), 3) {
    for (int i = 0; i < 3; ++i) {
      RegisterSendAmount(i);
      RegisterDestSendTrack(i);
      RegisterMuteSource(i);
    }
    RegisterSmoothParameterChanges();
    RegisterApplyPostVolume();
    InitTypeName();
  }
};
