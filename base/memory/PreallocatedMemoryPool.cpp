/*
 * Puts a lock and a count of used bytes around a TTlsf heap. The heap's control data and the first
 * region share one framework allocation; later regions are allocations of their own, listed in
 * mRegions for the destructor. Only AllocateOrGrow adds a region by itself when a request is
 * refused.
 */
#include "base/memory/PreallocatedMemoryPool.h"

#include "base/core/LogEntry.h"
#include "base/core/Memory.h"
#include "base/memory/Tlsf.h"
#include "base/text/String.h"

namespace {

constexpr std::size_t kReservedRegionEntries = 128;

}  // namespace

TPreallocatedMemoryPool::TPreallocatedMemoryPool(const char* name, std::size_t initialSize)
    : mName(name), mInitialSize(initialSize) {
  mRegions.reserve(kReservedRegionEntries);
  mMemory = AllocateMemory(TTlsf::kControlSize + initialSize);
  mTlsf = TTlsf::CreateWithRegion(mMemory, TTlsf::kControlSize + initialSize);
  mRegions.push_back({static_cast<char*>(mMemory) + TTlsf::kControlSize, initialSize});
  mTotal = initialSize;
}

TPreallocatedMemoryPool::~TPreallocatedMemoryPool() {
  // The first region belongs to the first allocation.
  for (std::size_t i = 1; i < mRegions.size(); ++i) {
    FreeMemory(mRegions[i].mStart);
  }
  FreeMemory(mMemory);
}

void TPreallocatedMemoryPool::AddPool(std::size_t size) {
  TCriticalSection::TScopedLock lock(mLock);
  void* region = AllocateMemory(size);
  // A refused region stays recorded: it is freed with the pool.
  mTlsf->AddRegion(region, size);
  mRegions.push_back({region, size});
  mTotal += size;
}

void* TPreallocatedMemoryPool::Allocate(std::size_t size) {
  TCriticalSection::TScopedLock lock(mLock);
  void* block = mTlsf->Allocate(size);
  // Counts the size TTlsf reports, not the size asked for, so that Free can subtract the same
  // measure.
  mUsed += TTlsf::BlockSize(block);
  return block;
}

void* TPreallocatedMemoryPool::AllocateAligned(std::size_t size, std::size_t alignment) {
  TCriticalSection::TScopedLock lock(mLock);
  void* block = mTlsf->AllocateAligned(alignment, size);
  mUsed += TTlsf::BlockSize(block);
  return block;
}

void* TPreallocatedMemoryPool::Reallocate(void* block, std::size_t newSize) {
  TCriticalSection::TScopedLock lock(mLock);
  // Read before the call, which may move or free the block. When a nonzero size is refused, mUsed
  // stays unchanged.
  const std::size_t oldSize = TTlsf::BlockSize(block);
  void* result = mTlsf->Reallocate(block, newSize);
  if (result || newSize == 0) {
    mUsed = mUsed - oldSize + TTlsf::BlockSize(result);
  }
  return result;
}

void TPreallocatedMemoryPool::Free(void* block) {
  if (!block) {
    return;
  }
  TCriticalSection::TScopedLock lock(mLock);
  mUsed -= TTlsf::BlockSize(block);
  mTlsf->Free(block);
}

std::size_t TPreallocatedMemoryPool::EmergencyRegionSize(std::size_t size, std::size_t growthStep) {
  // A request of 1000 bytes wants 1000 + 500 + 48 = 1548; with a growth step of 4096 the region
  // gets 4096.
  const std::size_t wanted = size + size / 2 + 48;
  return wanted > growthStep ? wanted : growthStep;
}

void* TPreallocatedMemoryPool::AllocateOrGrow(std::size_t size, std::size_t alignment, std::size_t growthStep,
                                              const TString& logCategory, const TString& logText) {
  // Held from the first attempt to the second, so no other thread can take the new region's memory
  // in between. The calls below lock mLock again, so it must allow re-entry by the same thread.
  TCriticalSection::TScopedLock lock(mLock);
  auto attempt = [&]() {
    return alignment > TTlsf::kAlignment ? AllocateAligned(size, alignment) : Allocate(size);
  };
  if (void* block = attempt()) {
    return block;
  }
  WriteLogEntry(logCategory, logText);
  AddPool(EmergencyRegionSize(size, growthStep));
  // A second refusal reaches the caller as null, whereas a failure to get the region itself leaves
  // AddPool as an exception.
  return attempt();
}

bool TPreallocatedMemoryPool::CheckIntegrity() const {
  // Keeps other threads from changing the heap through this pool while it is being checked.
  TCriticalSection::TScopedLock lock(mLock);
  return mTlsf->CheckIntegrity();
}
