#include "tests/support/AllocationTrap.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>

#if !defined(LUMBO_SANITIZER_BUILD) && defined(__GLIBC__)
// Without sanitizers (they bring allocators of their own) the trap stands in for the C
// library's heap functions and forwards to the C library's own: malloc, calloc, realloc, free,
// memalign, aligned_alloc, posix_memalign, valloc and pvalloc stand in for the C library's in
// the whole program, libraries included (the link exports them, tests/CMakeLists.txt), so that a
// library that allocates with any of them on a flagged thread is counted as operator new is.
#define LUMBO_ALLOCATION_TRAP_C_HEAP 1
// The stand-ins: C linkage, seen by the libraries despite the hidden visibility the test
// programs compile with.
#define LUMBO_C_HEAP_STAND_IN extern "C" __attribute__((visibility("default")))
#include <cerrno>
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void __libc_free(void* memory);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}
#endif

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

// The heap under operator new: the C library's own where the trap stands in for its functions,
// so that an operator new is counted once.
#if defined(LUMBO_ALLOCATION_TRAP_C_HEAP)
void* RawAllocate(std::size_t size) { return __libc_malloc(size); }
void* RawAllocateAligned(std::size_t alignment, std::size_t size) { return __libc_memalign(alignment, size); }
void RawFree(void* p) { __libc_free(p); }
#else
void* RawAllocate(std::size_t size) { return std::malloc(size); }
void* RawAllocateAligned(std::size_t alignment, std::size_t size) { return std::aligned_alloc(alignment, size); }
void RawFree(void* p) { std::free(p); }
#endif

void CountAndFree(void* p) {
  CountFree(p);
  RawFree(p);
}

void* AllocateOrThrow(std::size_t size) {
  CountAllocation(size);
  if (void* p = RawAllocate(size ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  CountAllocation(size);
  const std::size_t align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = ((size ? size : 1) + align - 1) / align * align;
  if (void* p = RawAllocateAligned(align, rounded)) {
    return p;
  }
  throw std::bad_alloc();
}

#if defined(LUMBO_ALLOCATION_TRAP_C_HEAP)
// A C heap allocation on a flagged thread counts as operator new does, in the thread's count
// too; on other threads the counts stay those of operator new and the framework heap (whose
// allocations, coming through malloc, a flagged thread counts twice: still not 0). A free is
// not counted: it follows an allocation that was.
void CountCHeapCall(std::size_t size) {
  if (tRealtime) {
    CountAllocation(size);
  }
}
#endif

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

#if defined(LUMBO_ALLOCATION_TRAP_C_HEAP)
namespace {

// The aligned allocators' contract: a power of two, and for posix_memalign a multiple of the
// pointer's size too.
bool PowerOfTwo(std::size_t alignment) { return alignment != 0 && (alignment & (alignment - 1)) == 0; }

}  // namespace

LUMBO_C_HEAP_STAND_IN void* malloc(std::size_t size) {
  CountCHeapCall(size);
  return __libc_malloc(size);
}
LUMBO_C_HEAP_STAND_IN void* calloc(std::size_t count, std::size_t size) {
  CountCHeapCall(count * size);
  return __libc_calloc(count, size);
}
LUMBO_C_HEAP_STAND_IN void* realloc(void* memory, std::size_t size) {
  CountCHeapCall(size);
  return __libc_realloc(memory, size);
}
LUMBO_C_HEAP_STAND_IN void free(void* memory) { __libc_free(memory); }
LUMBO_C_HEAP_STAND_IN void* memalign(std::size_t alignment, std::size_t size) {
  CountCHeapCall(size);
  return __libc_memalign(alignment, size);
}
LUMBO_C_HEAP_STAND_IN void* aligned_alloc(std::size_t alignment, std::size_t size) {
  CountCHeapCall(size);
  if (!PowerOfTwo(alignment)) {
    errno = EINVAL;
    return nullptr;
  }
  return __libc_memalign(alignment, size);
}
LUMBO_C_HEAP_STAND_IN int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  CountCHeapCall(size);
  if (!PowerOfTwo(alignment) || alignment % sizeof(void*) != 0) {
    return EINVAL;
  }
  void* memory = __libc_memalign(alignment, size);
  if (memory || size == 0) {
    *result = memory;
    return 0;
  }
  return ENOMEM;
}
LUMBO_C_HEAP_STAND_IN void* valloc(std::size_t size) {
  CountCHeapCall(size);
  return __libc_valloc(size);
}
LUMBO_C_HEAP_STAND_IN void* pvalloc(std::size_t size) {
  CountCHeapCall(size);
  return __libc_pvalloc(size);
}
#endif
