#pragma once

// TPlayerPatternTrackAutomationCache: the automation cache of an audio-side pattern track
// (TPatternTrackAutomationCache): it answers from its track's lines and automation, and takes
// its table from the playing song's automation cache memory, so that updates on the audio
// thread do not touch the heap.
//
// Audio thread, except construction and destruction.

#include "base/core/Ptr.h"
#include "base/memory/PreallocatedMemoryPool.h"
#include "base/text/String.h"
#include "model/pattern/PatternTrackAutomationCache.h"

class TPlayerPatternTrack;

class TPlayerPatternTrackAutomationCache : public TPatternTrackAutomationCache {
public:
  // The memory of the caches of one playing song: counted, because a pattern track the audio
  // thread let go may die on the GUI role after its song.
  class TMemory : public TReferenceCountable {
  public:
    static constexpr const char* kName = "#PatternAutomationCache";
    static constexpr std::size_t kRegionSize = 256 * 1024;
    // Less free memory than this makes the editing thread add a region.
    static constexpr std::size_t kReserve = 64 * 1024;

    TMemory();
    ~TMemory() override;
    // Editing thread: a region more when less than kReserve bytes are free.
    void Grow();
    // From the regions; a request they cannot serve grows the pool in an emergency, with a
    // log line (its texts made here, ahead).
    void* Allocate(std::size_t size);
    void Free(void* memory) { mPool.Free(memory); }
    const TPreallocatedMemoryPool& Pool() const { return mPool; }

  private:
    TPreallocatedMemoryPool mPool;
    TString mLogCategory;
    TString mLogText;
  };

  TPlayerPatternTrackAutomationCache(TPlayerPatternTrack* track, TMemory* memory) : mpTrack(track), mpMemory(memory) {}
  ~TPlayerPatternTrackAutomationCache() override;

  int NumberOfLines() const override;
  std::pair<TCharacterPair, TCharacterPair> EffectNumberRange() const override;
  TEffectEvent FindEffectEvent(TCharacterPair number, int start, int end, bool backwards) const override;
  TEffectEvent FindEffectEventInColumn(TCharacterPair number, int column, int start, int end,
                                       bool backwards) const override;
  void VisitEffectEvents(TEffectEventVisitor& visitor) const override;
  bool HasEnvelopeData(const TFilterDeviceParameter* parameter) const override;
  TEnvelopeValue EnvelopeValueAt(int time, const TFilterDeviceParameter* parameter) const override;
  void OnEffectNumberPresenceChanged(TCharacterPair number) override {}
  void* AllocateTableMemory(std::size_t size) override;
  void FreeTableMemory(void* memory) override;

private:
  TPlayerPatternTrack* mpTrack;
  TPtr<TMemory> mpMemory;
};
