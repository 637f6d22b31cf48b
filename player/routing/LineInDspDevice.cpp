#include "player/routing/LineInDspDevice.h"

#include "base/threads/ThreadManager.h"

#include <algorithm>

TLineInDspDevice::TLineInDspDevice(TFilterDevice* document) : TRoutingDspDevice(document, kSleepAfterTail) {
  SetAutoSuspend(false);
  // The engine's delay compensation sets the input delay on the audio thread.
  TDelayLineGrowth::Prepare(mInputDelayLeft, mInputDelayRight);
}

void TLineInDspDevice::SetLatencyMode(int mode) {
  if (mode == mLatencyMode) {
    return;
  }
  mLatencyMode = mode;
  UpdateInputDelay();
}

void TLineInDspDevice::UpdateInputDelay() {
  const int delay = TrackDelay() + (mLatencyMode == kMidiReturnMode ? ChainCompensation() : 0);
  if (delay == mInputDelay) {
    return;
  }
  mInputDelay = delay;
  const bool audio = CurrentThreadRole() == kThreadRoleAudio;
  if (audio) {
    TDelayLineGrowth::CountIfOutgrows(mInputDelayLeft, mInputDelayRight, delay > 0 ? delay + 1 : 0);
  }
  if (delay > 0) {
    // A line of length d + 1 delays by d frames.
    mInputDelayLeft.SetDelay(delay + 1, true);
    mInputDelayRight.SetDelay(delay + 1, true);
  } else {
    mInputDelayLeft.Release();
    mInputDelayRight.Release();
  }
  if (audio) {
    mGrowth.KeepRoomAhead(this, mInputDelayLeft, mInputDelayRight);
  }
  SetTailLength(std::max(delay, 0));
}

void TLineInDspDevice::Reset() {
  mInputDelayLeft.Clear();
  mInputDelayRight.Clear();
}
