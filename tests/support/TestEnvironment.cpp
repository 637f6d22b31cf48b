/*
 * Routes the framework heap through malloc wrappers that report to the allocation trap and refuse
 * requests at or above a size limit. SetUp installs that heap before the load initialisers run, so
 * their requests pass through it too. The scoped classes move the one shared limit, which the
 * allocating wrappers read on each request.
 */
#include "tests/support/TestEnvironment.h"

#include "base/core/Memory.h"
#include "base/startup/LoadInitialisers.h"
#include "base/threads/ProcessorCounts.h"
#include "base/vector/VectorDispatch.h"
#include "tests/support/TestUserFolders.h"

#include <atomic>
#include <cstdlib>

namespace AllocationTrap {
void CountFrameworkAllocation(std::size_t size);
void CountFrameworkFree(void* pointer);
}

namespace {

// 0 refuses every request; SIZE_MAX lets ordinary sizes through.
std::atomic<std::size_t> gFailAtOrAbove{SIZE_MAX};

bool ShouldFail(std::size_t size) { return size >= gFailAtOrAbove.load(std::memory_order_relaxed); }

void* CountingAllocate(std::size_t size) {
  AllocationTrap::CountFrameworkAllocation(size);
  return ShouldFail(size) ? nullptr : std::malloc(size);
}
void* CountingReallocate(void* pointer, std::size_t size) {
  AllocationTrap::CountFrameworkAllocation(size);
  return ShouldFail(size) ? nullptr : std::realloc(pointer, size);
}
void CountingFree(void* pointer) {
  AllocationTrap::CountFrameworkFree(pointer);
  std::free(pointer);
}
void* CountingAllocateAligned(std::size_t size, std::size_t alignment) {
  AllocationTrap::CountFrameworkAllocation(size);
  if (ShouldFail(size)) {
    return nullptr;
  }
  // aligned_alloc wants a multiple of the alignment, and the mask needs a power of two: 100 bytes
  // at 64 become (100 + 63) & ~63 = 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) & ~(alignment - 1));
}

constexpr TFrameworkHeap kCountingHeap{CountingAllocate, CountingReallocate, CountingFree,
                                       CountingAllocateAligned, CountingFree};

}  // namespace

namespace TestEnvironment {

TLoadHooks& LoadHooks() {
  // Built on first call, so static initialisers in other files can fill it whatever their order.
  static TLoadHooks hooks;
  return hooks;
}

void SetUp() {
  SandboxUserFolders();
  SetFrameworkHeap(&kCountingHeap);
  RunLoadInitialisers(LoadHooks());
  // As the first plug-in instance's start-up does (ProcessStartUp): the tests run the vector
  // paths and size the pools as users' processes do. The plain loops keep tests of their own
  // (TScopedVectorImplementation).
  InitialiseVectorDispatch();
  DetectProcessorCounts();
  OpenTheLogBeforeTheTests();
}

void TearDown() {
  RunUnloadInitialisers();
  RemoveUserFolders();
}

TScopedFailingHeap::TScopedFailingHeap(std::size_t minimumSize) { gFailAtOrAbove.store(minimumSize); }
TScopedFailingHeap::~TScopedFailingHeap() { gFailAtOrAbove.store(SIZE_MAX); }

TScopedExhaustedMemory::TScopedExhaustedMemory() {
  mReserveBlocks.reserve(64);
  // The heap already refuses here. Each size is taken until none is left, then halved down to 1,
  // so smaller remainders go too.
  for (std::size_t size = kEmergencyReserveRequestLimit / 2; size >= 1; size /= 2) {
    while (void* block = AllocateFromEmergencyReserve(size)) {
      mReserveBlocks.push_back(block);
    }
  }
}

TScopedExhaustedMemory::~TScopedExhaustedMemory() {
  // The failing heap member outlives this loop.
  for (void* block : mReserveBlocks) {
    FreeMemory(block);
  }
}

}  // namespace TestEnvironment
