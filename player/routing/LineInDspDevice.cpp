#include "player/routing/LineInDspDevice.h"

#include <algorithm>

TLineInDspDevice::TLineInDspDevice(TFilterDevice* document) : TRoutingDspDevice(document, kSleepAfterTail) {
  SetAutoSuspend(false);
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
  if (delay > 0) {
    // A line of length d + 1 delays by d frames.
    mInputDelayLeft.SetDelay(delay + 1, true);
    mInputDelayRight.SetDelay(delay + 1, true);
  } else {
    mInputDelayLeft.Release();
    mInputDelayRight.Release();
  }
  SetTailLength(std::max(delay, 0));
}

void TLineInDspDevice::Reset() {
  mInputDelayLeft.Clear();
  mInputDelayRight.Clear();
}
