#pragma once

// TMidiSyncAgent: the per-instance agent of the "MIDI Clock" clock source. It knows the
// instance's current player engine: the engine's creation gives it the new engine (and the
// previous one back when the creation fails), the engine's destruction takes it away when it
// still names that engine. It keeps the ring of clock intervals and the smoother that incoming
// clock would run through; the smoother follows the MIDI preferences' sync-in smoothing. It
// receives no clock yet.
//
// Created and destroyed by the player module on the thread that sets up the instance; the
// engine is set there too. The smoothing follows its setting on the MIDI role (the setting's
// first value at once, on the creating thread).

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "document/Observer.h"
#include "dsp/audio/OnePoleSmoother.h"
#include "player/PlayerGlobalStorageSlots.h"
#include "player/sync/RingBuffer.h"

class TObservable;
class TPlayerEngine;

class TMidiSyncAgent : public TSingleton<TMidiSyncAgent>, public TObserver {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotMidiSyncAgent;
  static constexpr int kIntervalCount = 12;
  static constexpr double kSmootherValue = 20.0;
  // The time over which the smoother's coefficients fall to 1/e, at the setting as rate.
  static constexpr double kSmoothingMilliseconds = 100.0;
  // The smoothing while no device layer names one.
  static constexpr int kDefaultSyncInSmoothing = 40;

  TMidiSyncAgent();

  TPlayerEngine* Engine() const { return mpEngine; }
  void SetEngine(TPlayerEngine* engine) { mpEngine = engine; }

  const TRingBuffer& Intervals() const { return *mpIntervals; }
  const TOnePoleSmoother& Smoother() const { return mSmoother; }

private:
  void OnSyncInSmoothing(TObservable* sender, int code);
  void SetUpSmoothing(int smoothing);

  TPtr<TRingBuffer> mpIntervals;
  TOnePoleSmoother mSmoother{kSmootherValue};
  TPlayerEngine* mpEngine = nullptr;
};
