#pragma once

// TPatternTrackAutomationCacheImpl: the automation cache of a pattern track of the document.
// It reads the lines of its track (an alias slot's queries reach its target) and keeps its
// table on the heap. The pattern that holds the track installs its command-entered delegate
// as the presence callback.

#include "base/core/WeakPtr.h"
#include "model/pattern/PatternTrackAutomationCache.h"

class TPatternTrack;

class TPatternTrackAutomationCacheImpl : public TPatternTrackAutomationCache {
public:
  using TPresenceCallback = void (*)(void* data, TPatternTrack* track, TCharacterPair number);

  explicit TPatternTrackAutomationCacheImpl(TPatternTrack* track);
  ~TPatternTrackAutomationCacheImpl() override;

  int NumberOfLines() const override;
  std::pair<TCharacterPair, TCharacterPair> EffectNumberRange() const override;
  TEffectEvent FindEffectEvent(TCharacterPair number, int start, int end, bool backwards) const override;
  TEffectEvent FindEffectEventInColumn(TCharacterPair number, int column, int start, int end,
                                       bool backwards) const override;
  void VisitEffectEvents(TEffectEventVisitor& visitor) const override;
  bool HasEnvelopeData(const TFilterDeviceParameter* parameter) const override;
  TEnvelopeValue EnvelopeValueAt(int time, const TFilterDeviceParameter* parameter) const override;
  void OnEffectNumberPresenceChanged(TCharacterPair number) override;
  void* AllocateTableMemory(std::size_t size) override;
  void FreeTableMemory(void* memory) override;

  // Null function: no callback.
  void SetPresenceCallback(void* data, TPresenceCallback callback) {
    mCallbackData = data;
    mCallback = callback;
  }
  TPatternTrack* Track() const { return mTrack.Get(); }

private:
  void* mCallbackData = nullptr;
  TPresenceCallback mCallback = nullptr;
  TWeakPtr<TPatternTrack> mTrack;
};
