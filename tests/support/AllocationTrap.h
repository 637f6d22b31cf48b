#pragma once

#include <cstddef>
#include <cstdint>

// The allocation trap of the test programs: every global operator new and every framework
// heap allocation made on a thread that is flagged as real-time is counted, and in the programs
// built without sanitizers the C heap's allocations too (malloc, calloc, realloc and the aligned
// allocators, those of libraries included: the trap stands in for the C library's functions and
// the test programs export them, AllocationTrap.cpp). A test flags the
// thread that plays the audio role, runs the code under test and expects the count to stay 0.
// With LUMBO_ALLOCATION_TRAP set in the environment the first counted allocation raises SIGTRAP.
namespace AllocationTrap {

// Flags the calling thread as real-time for the scope's lifetime.
class TScopedRealtimeThread {
public:
  TScopedRealtimeThread();
  ~TScopedRealtimeThread();
  TScopedRealtimeThread(const TScopedRealtimeThread&) = delete;
  TScopedRealtimeThread& operator=(const TScopedRealtimeThread&) = delete;

private:
  bool mWasRealtime;
};

bool IsRealtimeThread();

// Number of allocations made on flagged threads since the program started (C heap calls
// included where they are counted, see above).
int64_t RealtimeAllocationCount();

// Number of allocations (operator new and framework heap, and C heap allocations while the
// thread is flagged where they are counted) made on the calling thread.
int64_t ThreadAllocationCount();
// Number of frees (operator delete and framework heap, null pointers aside) made on the
// calling thread.
int64_t ThreadFreeCount();
// The size of the largest allocation (operator new and framework heap) made on the calling
// thread since the last reset, for tests that a damaged count sizes no buffer.
std::size_t LargestThreadAllocation();
void ResetLargestThreadAllocation();

}  // namespace AllocationTrap
