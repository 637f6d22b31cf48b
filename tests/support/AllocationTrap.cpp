#include "tests/support/AllocationTrap.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>

namespace {

thread_local bool tRealtime = false;
thread_local int64_t tThreadAllocations = 0;
thread_local int64_t tThreadFrees = 0;
thread_local std::size_t tLargestThreadAllocation = 0;
std::atomic<int64_t> gRealtimeAllocations{0};

// LUMBO_ALLOCATION_TRAP set: the first allocation on a flagged thread stops the program in a
// debugger (SIGTRAP), so that its stack shows who made it.
bool TrapRequested() {
  static const bool requested = std::getenv("LUMBO_ALLOCATION_TRAP") != nullptr;
  return requested;
}

void CountAllocation(std::size_t size) {
  ++tThreadAllocations;
  if (size > tLargestThreadAllocation) {
    tLargestThreadAllocation = size;
  }
  if (tRealtime) {
    if (gRealtimeAllocations.fetch_add(1, std::memory_order_relaxed) == 0 && TrapRequested()) {
      std::raise(SIGTRAP);
    }
  }
}

// A free is as much a trip into the heap's locks as an allocation; a null pointer is none.
void CountFree(void* p) {
  if (p) {
    ++tThreadFrees;
  }
}

void CountAndFree(void* p) {
  CountFree(p);
  std::free(p);
}

void* AllocateOrThrow(std::size_t size) {
  CountAllocation(size);
  if (void* p = std::malloc(size ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  CountAllocation(size);
  const std::size_t align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = ((size ? size : 1) + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

namespace AllocationTrap {

TScopedRealtimeThread::TScopedRealtimeThread() : mWasRealtime(tRealtime) { tRealtime = true; }
TScopedRealtimeThread::~TScopedRealtimeThread() { tRealtime = mWasRealtime; }

bool IsRealtimeThread() { return tRealtime; }
int64_t RealtimeAllocationCount() { return gRealtimeAllocations.load(); }
int64_t ThreadAllocationCount() { return tThreadAllocations; }
int64_t ThreadFreeCount() { return tThreadFrees; }
std::size_t LargestThreadAllocation() { return tLargestThreadAllocation; }
void ResetLargestThreadAllocation() { tLargestThreadAllocation = 0; }

// Called by the counting framework heap that the test environment installs.
void CountFrameworkAllocation(std::size_t size) { CountAllocation(size); }
void CountFrameworkFree(void* p) { CountFree(p); }

}  // namespace AllocationTrap

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try { return AllocateOrThrow(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try { return AllocateOrThrow(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAlignedOrThrow(size, a); }
void operator delete(void* p) noexcept { CountAndFree(p); }
void operator delete[](void* p) noexcept { CountAndFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountAndFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountAndFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountAndFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountAndFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CountAndFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CountAndFree(p); }
