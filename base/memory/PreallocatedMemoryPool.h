#pragma once

// TPreallocatedMemoryPool: memory for code on the audio thread that needs a general allocator
// (the Lua states of the formula devices, the phrase-script library). Its regions are taken
// from the framework allocator ahead of need, on other threads, and handed out by a TTlsf in
// constant time; the pool only grows, and gives its regions back when it dies.
//
// One critical section guards every call; its users hold it (Lock()) around sequences that
// must not be interleaved, such as an allocation that fails, the growth and the retry. The
// section is recursive, so the pool's own calls take it again inside.
//
// Two process-wide pools exist, each made and grown by its user:
//   kFormulaDevicePoolName  256 KiB at first, a further 256 KiB for every further device
//   kPhraseScriptPoolName   2 MiB at first, regions of 128 KiB added ahead of need
// When either runs dry on the audio thread, its user logs and grows it in an emergency
// (AllocateOrGrow).

#include "base/core/CriticalSection.h"

#include <cstddef>
#include <vector>

class TString;
class TTlsf;

class TPreallocatedMemoryPool {
public:
  static constexpr const char* kFormulaDevicePoolName = "#FormulatMetaDspDevice";
  static constexpr std::size_t kFormulaDeviceRegionSize = 256 * 1024;
  static constexpr const char* kPhraseScriptPoolName = "#PhraseScriptProcessor";
  static constexpr std::size_t kPhraseScriptInitialSize = 2 * 1024 * 1024;
  static constexpr std::size_t kPhraseScriptRegionSize = 128 * 1024;

  struct TRegion {
    void* mStart;
    std::size_t mSize;
  };

  // One framework allocation holds the control structure and the first region of
  // `initialSize` bytes. Throws TOutOfMemoryException when it cannot be had.
  TPreallocatedMemoryPool(const char* name, std::size_t initialSize);
  ~TPreallocatedMemoryPool();
  TPreallocatedMemoryPool(const TPreallocatedMemoryPool&) = delete;
  TPreallocatedMemoryPool& operator=(const TPreallocatedMemoryPool&) = delete;

  // Adds a region of `size` bytes (a framework allocation; throws TOutOfMemoryException). A
  // region the allocator refuses (too small, see TTlsf) is recorded and counted in Total()
  // all the same, but gives no memory.
  void AddPool(std::size_t size);

  // Null when no free block fits (the caller decides whether to grow). Used() grows by the
  // block's recorded size.
  void* Allocate(std::size_t size);
  void* AllocateAligned(std::size_t size, std::size_t alignment);
  // A zero size releases the block and yields null; Used() follows the recorded sizes.
  void* Reallocate(void* block, std::size_t newSize);
  // Null is ignored; Used() drops by the block's recorded size.
  void Free(void* block);

  // The emergency path of the pools' users: Allocate (or AllocateAligned for an alignment
  // above 8), and when that fails, writes `logText` under `logCategory`, adds a region of
  // max(growthStep, size + size / 2 + 48) bytes and tries once more.
  void* AllocateOrGrow(std::size_t size, std::size_t alignment, std::size_t growthStep,
                       const TString& logCategory, const TString& logText);
  static std::size_t EmergencyRegionSize(std::size_t size, std::size_t growthStep);

  const char* Name() const { return mName; }
  std::size_t InitialSize() const { return mInitialSize; }
  // The sizes of all regions, the first one included.
  std::size_t Total() const { return mTotal; }
  // The recorded sizes of all blocks handed out.
  std::size_t Used() const { return mUsed; }
  const std::vector<TRegion>& Regions() const { return mRegions; }
  TCriticalSection& Lock() { return mLock; }
  // Diagnosis and tests.
  bool CheckIntegrity() const;

private:
  mutable TCriticalSection mLock;
  const char* mName;
  std::size_t mInitialSize;
  std::size_t mTotal = 0;
  std::size_t mUsed = 0;
  // The first allocation: control structure and first region.
  void* mMemory = nullptr;
  TTlsf* mTlsf = nullptr;
  std::vector<TRegion> mRegions;
};

// The names it also goes by, so that a search under either finds it.
using TTlsfMemoryPool = TPreallocatedMemoryPool;
using TPhraseScriptMemoryPool = TPreallocatedMemoryPool;
