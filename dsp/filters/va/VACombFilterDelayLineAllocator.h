#pragma once

// TVACombFilterDelayLineAllocator: the per-instance pool of delay lines of the comb filter
// model (VACombFilter.h). A comb needs two lines of 16384 floats, and the filter bank builds
// combs on the audio thread whenever a voice or device switches to the comb type; the pool
// lets that happen without heap traffic there.
//
// A block is a 32-bit in-use word (0 free, 1 in use) followed by the line's 16384 floats; users
// get the address of the floats, the word sits right before it. The pool does not clear lines
// (the comb does). Lines are handed out by marking them used and given back by marking them
// free; the pool never shrinks. It starts with 96 free lines. When fewer than 24 stay free, one
// refill command travels to the GUI role, which allocates 24 lines, and on to the Audio role,
// which appends them. When no line is free at all, one is allocated at once (the emergency
// path) and a warning is logged under "VAFilters".
//
// Threads. Lines are taken on the Audio role and on the engine mixer's audio slaves, and given
// back on any thread that destroys a comb. Every look at the list and at the in-use words, and
// every change of them, happens under mLock, a spin lock held for one walk of the list: it is
// the only lock on the audio road. The GUI role's part of a refill makes room in the list
// beforehand (allocating outside the lock and swapping under it), so that the Audio role's
// append normally allocates nothing. Exactly one refill is in flight per pool; the command
// keeps the pool alive with a counted reference.

#include "base/globals/Singleton.h"
#include "base/threads/SpinLock.h"
#include "document/containers/FrameworkContainers.h"
#include "dsp/DspGlobalStorageSlots.h"
#include "dsp/audio/AudioObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class TVACombFilterDelayLineAllocator : public TAudioObject, public TSingleton<TVACombFilterDelayLineAllocator> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotVACombFilterDelayLineAllocator;

  static constexpr int kDelayLineLength = 16384;
  static constexpr int kInitialLineCount = 96;
  // A refill brings this many lines; one is asked for when fewer free lines than this remain.
  static constexpr int kRefillLineCount = 24;
  static constexpr std::size_t kReservedListEntries = 384;
  // The in-use word and the line.
  static constexpr std::size_t kBlockBytes = sizeof(uint32_t) + kDelayLineLength * sizeof(float);

  // Creates the current instance's pool (replacing one that the slot holds already) and
  // registers the creator and releaser through which every instance context made later gets
  // its own. The caller then calls OnCreated on the result, which does nothing.
  static TVACombFilterDelayLineAllocator* Register();

  // Stores itself in the current instance's slot and allocates the 96 lines. Throws
  // TOutOfMemoryException, having freed what it got, when they cannot be had.
  TVACombFilterDelayLineAllocator();
  // Frees every block, in use or not.
  ~TVACombFilterDelayLineAllocator() override;

  // A line now marked in use: the first free one in list order, or, when none is free, a new
  // one (logged). Asks for a refill when fewer than 24 lines stay free. Never null; throws
  // TOutOfMemoryException only when the emergency path finds no memory. Audio role or audio
  // slave; allocates nothing while a line is free.
  float* AllocDelayLine();
  // Marks the line free again. Any thread.
  void FreeDelayLine(float* line);
  // Posts one refill command to the GUI role unless one is on its way.
  void RequestRefill();

  int32_t NumLinesInUse() const { return mNumLinesInUse.load(std::memory_order_acquire); }
  // The number of blocks the pool holds, in use or not.
  int32_t NumLines();
  bool IsRefillPending() const { return mRefillPending.load(std::memory_order_acquire) != 0; }

private:
  class TBlockAllocRequestCommand;
  using TDelayLineList = std::vector<float*, TFrameworkAllocator<float*>>;

  // Heap, then emergency reserve, then TOutOfMemoryException; the word set to `inUse`.
  static float* AllocateBlock(uint32_t inUse);
  static void FreeBlock(float* line);
  static uint32_t& InUseWord(float* line) { return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(line) - sizeof(uint32_t)); }

  // Appends under mLock, the list growing by half its capacity or to the needed size.
  void AppendLines(float* const* lines, int count);
  // The GUI role's part of a refill: room for `count` more entries, allocated outside the lock.
  void MakeRoomForLines(int count);
  static void GrowForAppend(TDelayLineList& list, std::size_t needed);

  TSpinLock mLock;
  TDelayLineList mDelayLines;
  std::atomic<int32_t> mNumLinesInUse{0};
  std::atomic<int32_t> mRefillPending{0};
};
