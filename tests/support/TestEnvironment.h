#pragma once

// What every test program sets up before its first test: the library's load initialisers and
// a framework heap that counts allocations for the allocation trap. Tests that need a failing
// heap install their own with TScopedFailingHeap.

#include <cstddef>

namespace TestEnvironment {

void SetUp();
void TearDown();

// While alive, framework heap requests fail (as if the heap were exhausted): all of them, or
// only those of at least `minimumSize` bytes.
class TScopedFailingHeap {
public:
  explicit TScopedFailingHeap(std::size_t minimumSize = 0);
  ~TScopedFailingHeap();
  TScopedFailingHeap(const TScopedFailingHeap&) = delete;
  TScopedFailingHeap& operator=(const TScopedFailingHeap&) = delete;
};

}  // namespace TestEnvironment
