#pragma once

// What every test program sets up before its first test: the library's load initialisers, the
// vector layer's implementation and the processor counts as the product's start-up finds them,
// and a framework heap that counts allocations for the allocation trap. Tests that need a failing
// heap install their own with TScopedFailingHeap.

#include <cstddef>
#include <vector>

struct TLoadHooks;

namespace TestEnvironment {

void SetUp();
void TearDown();

// The load hooks that SetUp hands to the load initialisers. A test program of a higher layer
// fills in its layer's steps from a static initialiser (tests/<layer>/support/), before main.
TLoadHooks& LoadHooks();

// While alive, framework heap requests fail (as if the heap were exhausted): all of them, or
// only those of at least `minimumSize` bytes.
class TScopedFailingHeap {
public:
  explicit TScopedFailingHeap(std::size_t minimumSize = 0);
  ~TScopedFailingHeap();
  TScopedFailingHeap(const TScopedFailingHeap&) = delete;
  TScopedFailingHeap& operator=(const TScopedFailingHeap&) = delete;
};

// While alive, memory is exhausted: the heap fails and every block of the emergency reserve is
// taken (and given back at the end), so that framework allocations throw
// TOutOfMemoryException. Taking the reserve counts as its first use (it warns once).
class TScopedExhaustedMemory {
public:
  TScopedExhaustedMemory();
  ~TScopedExhaustedMemory();
  TScopedExhaustedMemory(const TScopedExhaustedMemory&) = delete;
  TScopedExhaustedMemory& operator=(const TScopedExhaustedMemory&) = delete;

private:
  TScopedFailingHeap mFailingHeap;
  std::vector<void*> mReserveBlocks;
};

}  // namespace TestEnvironment
