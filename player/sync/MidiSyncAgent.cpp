/*
 * Keeps the clock smoother's coefficients in step with the sync-in smoothing setting. The
 * constructor either attaches to that setting or, without a devices hook, applies the default
 * once; both paths end in SetUpSmoothing.
 */
#include "player/sync/MidiSyncAgent.h"

#include "base/threads/ThreadManager.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

TMidiSyncAgent::TMidiSyncAgent() : TObserver(kThreadRoleMidi), mpIntervals(new TRingBuffer(kIntervalCount)) {
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    // Attaching calls the notifier at once with code 0, which sets the smoothing up.
    devices->mSyncInSmoothing.AddNotifier(this, &TMidiSyncAgent::OnSyncInSmoothing);
  } else {
    SetUpSmoothing(kDefaultSyncInSmoothing);
  }
}

void TMidiSyncAgent::OnSyncInSmoothing(TObservable* sender, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  // A sender of another type yields null here and leaves the coefficients as they are.
  if (const auto* smoothing = dynamic_cast<const TObservableBaseType<int>*>(sender)) {
    SetUpSmoothing(smoothing->Value());
  }
}

void TMidiSyncAgent::SetUpSmoothing(int smoothing) {
  const double rate = static_cast<double>(smoothing);
  mSmoother.SetCoefficients(rate, kSmoothingMilliseconds);
  mSmoother.SetThirdCoefficient(rate, kSmoothingMilliseconds);
}
