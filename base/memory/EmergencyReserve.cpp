// The emergency reserve of the framework allocator (declared in Memory.h).
//
// Layout: blocks lie end to end in the region, each behind a 16-byte header whose first
// eight bytes hold the signed payload size (positive free, negative used); the next header
// follows at header + 16 + |size|. Sizes are multiples of 16 and the region is 16-byte
// aligned, so every payload is 16-byte aligned, like the heap's blocks.
//
// The fill with 0xFC reaches into the region as blocks do: the bytes from the fill mark on have
// never been handed out or written since load, so they still hold the zeros of the library's
// static data, which the system maps in only when they are first written. A block taken there
// is filled first, so every byte a block hands out holds what a fill of the whole region at
// load would have left, while an idle process keeps the 4 MiB off its resident memory. The
// region needs no memory later that the heap could have refused: the library's writable static
// data is committed with the library when it is mapped.

#include "base/core/Memory.h"
#include "base/memory/LowMemoryWarningCommand.h"

#include "base/core/CriticalSection.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct alignas(16) TBlockHeader {
  int64_t mSize;
  int64_t mUnused;
};
static_assert(sizeof(TBlockHeader) == kEmergencyBlockHeaderSize);

constexpr int64_t kHeader = static_cast<int64_t>(kEmergencyBlockHeaderSize);
constexpr int64_t kRegionSize = static_cast<int64_t>(kEmergencyReserveSize);

// On a page of its own, so that a set-up again (tests) can hand the pages back.
constexpr std::size_t kPageSize = 4096;
alignas(kPageSize) unsigned char gRegion[kEmergencyReserveSize];

// The lock lives in static storage but is built at load and destroyed at unload, so that the
// reserve never depends on the order of static initialisers.
union TLockHolder {
  constexpr TLockHolder() : mUnused(0) {}
  ~TLockHolder() {}
  char mUnused;
  TCriticalSection mLock;
};
constinit TLockHolder gLockHolder;

// Set at load, cleared at unload, while no other thread uses the allocator.
std::atomic<bool> gReady{false};
// Guarded by the lock.
bool gWarned = false;
// The bytes of the region below it have been filled with 0xFC (and since used); those from it
// on are zeros that nothing has read or written.
int64_t gFilled = 0;
void* gSpareBlock = nullptr;

TCriticalSection& Lock() { return gLockHolder.mLock; }

TBlockHeader* HeaderAt(int64_t offset) { return reinterpret_cast<TBlockHeader*>(gRegion + offset); }

TBlockHeader* HeaderOf(void* payload) { return static_cast<TBlockHeader*>(payload) - 1; }

// Fills the region up to `end` (at most its end) with 0xFC, from the fill mark on.
void FillUpTo(int64_t end) {
  end = end < kRegionSize ? end : kRegionSize;
  if (end > gFilled) {
    std::memset(gRegion + gFilled, 0xFC, static_cast<std::size_t>(end - gFilled));
    gFilled = end;
  }
}

// First fit from offset 0; free neighbours are merged on the way.
void* TakeBlock(int64_t count) {
  for (int64_t offset = 0; offset < kRegionSize;) {
    TBlockHeader* header = HeaderAt(offset);
    if (header->mSize > 0) {
      for (;;) {
        const int64_t next = offset + kHeader + header->mSize;
        if (next >= kRegionSize || HeaderAt(next)->mSize <= 0) {
          break;
        }
        header->mSize += kHeader + HeaderAt(next)->mSize;
      }
      if (header->mSize >= count + kHeader) {
        // The payload and the header behind it.
        FillUpTo(offset + kHeader + count + kHeader);
        if (header->mSize > count + kHeader) {
          HeaderAt(offset + kHeader + count)->mSize = header->mSize - count - kHeader;
          header->mSize = -count;
        } else {
          // The rest could hold a header but no payload: the block takes it.
          header->mSize = -(count + kHeader);
        }
        return header + 1;
      }
    }
    offset += kHeader + (header->mSize < 0 ? -header->mSize : header->mSize);
  }
  return nullptr;
}

}  // namespace

void SetUpEmergencyReserve() {
  if (gReady) {
    TearDownEmergencyReserve();
  }
  new (&gLockHolder.mLock) TCriticalSection();
  const TCriticalSection::TScopedLock lock(Lock());
  // What earlier set-ups and blocks filled goes back to the system: the region reads zeros
  // again, untouched as at load.
  if (gFilled > 0) {
    const std::size_t length = (static_cast<std::size_t>(gFilled) + kPageSize - 1) / kPageSize * kPageSize;
    if (::madvise(gRegion, length, MADV_DONTNEED) == 0) {
      gFilled = 0;
    } else {
      std::memset(gRegion, 0xFC, static_cast<std::size_t>(gFilled));
    }
  }
  // Nor does a first write bring in a huge page of it.
  ::madvise(gRegion, sizeof(gRegion), MADV_NOHUGEPAGE);
  FillUpTo(kHeader);
  HeaderAt(0)->mSize = kRegionSize - kHeader;
  gWarned = false;
  // Straight from the C run-time heap, whatever heap the framework allocator uses: it goes
  // back there when the reserve is first needed.
  gSpareBlock = std::malloc(kEmergencyReserveSize);
  gReady = true;
}

void TearDownEmergencyReserve() {
  if (!gReady) {
    return;
  }
  {
    const TCriticalSection::TScopedLock lock(Lock());
    gReady = false;
    std::free(gSpareBlock);
    gSpareBlock = nullptr;
  }
  Lock().~TCriticalSection();
}

void* AllocateFromEmergencyReserve(std::size_t byteCount) {
  if (byteCount == 0 || byteCount > kEmergencyReserveSize || !gReady) {
    return nullptr;
  }
  const int64_t count =
      static_cast<int64_t>((byteCount + kHeader - 1) & ~static_cast<std::size_t>(kHeader - 1));
  bool warn = false;
  void* block;
  {
    const TCriticalSection::TScopedLock lock(Lock());
    if (!gWarned) {
      gWarned = true;
      // 4 MiB back to the heap, so that the program can go on working and save.
      std::free(gSpareBlock);
      gSpareBlock = nullptr;
      warn = true;
    }
    block = TakeBlock(count);
  }
  // Posted outside the lock: posting may allocate, and may take the reserve again.
  if (warn) {
    PostLowMemoryWarning();
  }
  return block;
}

void ReleaseEmergencyBlock(void* pointer) {
  if (!gReady) {
    return;
  }
  const TCriticalSection::TScopedLock lock(Lock());
  TBlockHeader* header = HeaderOf(pointer);
  // Releasing twice leaves the block free instead of making it used again.
  if (header->mSize < 0) {
    header->mSize = -header->mSize;
  }
}

bool IsEmergencyReserveBlock(const void* pointer) {
  const auto* p = static_cast<const unsigned char*>(pointer);
  return p >= gRegion && p < gRegion + sizeof(gRegion);
}

std::size_t EmergencyBlockSize(void* pointer) {
  if (!gReady) {
    return 0;
  }
  const TCriticalSection::TScopedLock lock(Lock());
  const int64_t size = HeaderOf(pointer)->mSize;
  return static_cast<std::size_t>(size < 0 ? -size : size);
}

TEmergencyReserveState EmergencyReserveState() {
  TEmergencyReserveState state{false, false, 0};
  if (!gReady) {
    return state;
  }
  const TCriticalSection::TScopedLock lock(Lock());
  state.mWarned = gWarned;
  state.mHoldsSpareBlock = gSpareBlock != nullptr;
  for (int64_t offset = 0; offset < kRegionSize;) {
    const int64_t size = HeaderAt(offset)->mSize;
    if (size > 0) {
      state.mFreeBytes += static_cast<std::size_t>(size);
    }
    offset += kHeader + (size < 0 ? -size : size);
  }
  return state;
}
