#pragma once

// TDelayLineGrowth: keeps room ahead for a pair of delay lines (TSampleDelayLine) that are set
// on the audio thread. Prepare (GUI role, allocates) lets the lines keep their storage and gives
// them a first one; after each change on the Audio role, KeepRoomAhead asks for storage of twice
// the larger ring when the lines hold less: a command makes it on the GUI role and hands it to
// the Audio role, which moves both rings into it (samples, positions and fades stay, so nothing
// sounds different), and the replaced storage dies with the command back on the GUI role. The
// command holds a reference to the lines' owner, so the lines outlive it; one is in flight at a
// time. A change that outgrows the storage before the room arrived grows the ring at once, as a
// line without room does: the counted last resort (CountIfOutgrows, LastResortGrowths).
//
//   TDelayLineGrowth::Prepare(mLeft, mRight);                 // owner's constructor
//   TDelayLineGrowth::CountIfOutgrows(mLeft, mRight, delay);  // Audio role, then SetDelay
//   mGrowth.KeepRoomAhead(this, mLeft, mRight);

#include <atomic>
#include <cstdint>

class TReferenceCountable;
class TSampleDelayLine;

class TDelayLineGrowth {
public:
  // The first storage, in samples per line.
  static constexpr int kFirstStorage = 2048;

  TDelayLineGrowth() = default;
  TDelayLineGrowth(const TDelayLineGrowth&) = delete;
  TDelayLineGrowth& operator=(const TDelayLineGrowth&) = delete;

  static void Prepare(TSampleDelayLine& left, TSampleDelayLine& right, int firstStorage = kFirstStorage);
  // Audio role; allocates nothing (the command comes from the role's command pool).
  void KeepRoomAhead(TReferenceCountable* owner, TSampleDelayLine& left, TSampleDelayLine& right);
  // Counts the change to `delay` when its ring would not fit the lines' storage.
  static void CountIfOutgrows(const TSampleDelayLine& left, const TSampleDelayLine& right, int delay);
  // Changes on the Audio role, all lines together, that had to allocate there.
  static int64_t LastResortGrowths();
  bool IsGrowing() const { return mInFlight.load(std::memory_order_acquire); }

private:
  class TGrowthCommand;

  std::atomic<bool> mInFlight{false};
};
