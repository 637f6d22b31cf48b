#pragma once

// Stand-ins for the audio side of an LFO reset trigger: one that is stopped (it only counts the
// requests that reach it) and one that restarts its LFO on every request and puts the trigger
// back to rest without a notification, as the running audio side does.

#include "document/Observable.h"
#include "document/Observer.h"
#include "model/devices/NonContinuesDeviceParameter.h"

class TLfoResetAudioSide : public TObserver {
public:
  TLfoResetAudioSide(TNonContinuesDeviceParameter& reset, bool running)
      : TObserver(kThreadRoleGui), mReset(&reset), mRunning(running) {
    reset.AudioValue().AddNotifier(this, &TLfoResetAudioSide::OnChanged, TObservable::kDeliverDirect);
  }
  int mRequests = 0;
  int mRestarts = 0;

private:
  void OnChanged(TObservable*, int code) {
    if (code != 3) {
      return;
    }
    ++mRequests;
    if (mRunning && !mReset->IsUnset()) {
      ++mRestarts;
      mReset->ClearValue();
    }
  }
  TNonContinuesDeviceParameter* mReset;
  bool mRunning;
};
