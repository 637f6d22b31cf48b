/*
 * Serves requests by moving a cursor through the newest chunk and records each framework block in
 * mBlocks, from which the destructor frees them.
 */
#include "base/memory/LocalAllocator.h"

#include "base/core/Memory.h"

#include <unistd.h>

std::size_t TLocalAllocator::ChunkSize() {
  static const std::size_t size = 4 * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) - 24;
  return size;
}

TLocalAllocator::~TLocalAllocator() {
  for (void* block : mBlocks) {
    FreeMemory(block);
  }
}

void* TLocalAllocator::Allocate(std::size_t byteCount) {
  if (byteCount == 0) {
    return nullptr;
  }
  const std::size_t size = (byteCount + kFrameworkAlignment - 1) & ~(kFrameworkAlignment - 1);
  if (size > ChunkSize()) {
    // Keep the current chunk for later small requests.
    mBlocks.reserve(mBlocks.size() + 1);
    void* block = AllocateMemory(size);
    mBlocks.push_back(block);
    return block;
  }
  // With 4 KiB pages the usable part of a chunk is 16,352 bytes, the largest rounded size that
  // gets here, so a new chunk always suffices. The old chunk's rest is not used again.
  if (size > mRemaining) {
    mBlocks.reserve(mBlocks.size() + 1);
    mCursor = static_cast<char*>(AllocateMemory(ChunkSize()));
    mBlocks.push_back(mCursor);
    // A chunk starts 16-byte aligned; its usable part is what stays aligned.
    mRemaining = ChunkSize() & ~(kFrameworkAlignment - 1);
  }
  void* result = mCursor;
  mCursor += size;
  mRemaining -= size;
  return result;
}
