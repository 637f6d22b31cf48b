#pragma once

// TSampleModulationMonitorTap: the slot through which the audio side of a modulation device
// lets the editor read a live value (an envelope's position, a follower's level). The audio
// side installs a callback with its context; the editor calls it to draw. Callback and context
// are always replaced together under the tap's spin lock, and the editor calls the callback
// under the same lock, so it never sees one without the other nor calls into an audio object
// that is being released. Until something is installed, and after Reset, the tap answers 0.
//
// Any thread; nothing here allocates or blocks beyond the spin lock.

#include "base/threads/SpinLock.h"

class TSampleModulationMonitorTap {
public:
  using TCallback = float (*)(void* context);

  TSampleModulationMonitorTap() = default;
  TSampleModulationMonitorTap(const TSampleModulationMonitorTap&) = delete;
  TSampleModulationMonitorTap& operator=(const TSampleModulationMonitorTap&) = delete;

  // A null callback installs the one that answers 0.
  void Install(TCallback callback, void* context) {
    TSpinLockGuard guard(&mLock);
    mCallback = callback ? callback : &AnswerZero;
    mContext = callback ? context : nullptr;
  }
  void Reset() { Install(nullptr, nullptr); }
  // Resets only while the context's callback is installed: an audio side that goes after a
  // newer one took the tap over leaves the newer one's callback in place.
  void Remove(void* context) {
    TSpinLockGuard guard(&mLock);
    if (context && mContext == context) {
      mCallback = &AnswerZero;
      mContext = nullptr;
    }
  }
  float Read() {
    TSpinLockGuard guard(&mLock);
    return mCallback(mContext);
  }

private:
  static float AnswerZero(void*) { return 0.0f; }

  TSpinLock mLock;
  TCallback mCallback = &AnswerZero;
  void* mContext = nullptr;
};
