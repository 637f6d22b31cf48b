#pragma once

// TLocalAllocator: a counted arena. Memory is handed out from chunks of four memory pages
// less 24 bytes (16,360 bytes with 4 KiB pages) and is given back only all at once, when the
// arena dies. The XML layer holds one while it is in use.
//
// No lock: an arena is used by one thread at a time.

#include "base/core/ReferenceCountable.h"

#include <cstddef>
#include <vector>

class TLocalAllocator : public TReferenceCountable {
public:
  // Four pages of the system, less 24 bytes; the page size is asked once per process.
  static std::size_t ChunkSize();

  TLocalAllocator() = default;
  // Frees every chunk (nothing once the library has been detached).
  ~TLocalAllocator() override;
  TLocalAllocator(const TLocalAllocator&) = delete;
  TLocalAllocator& operator=(const TLocalAllocator&) = delete;

  // 16-byte aligned memory that lives as long as the arena; null for 0 bytes. A request
  // larger than a chunk gets a block of its own. Throws TOutOfMemoryException.
  void* Allocate(std::size_t byteCount);

  // The number of framework blocks the arena holds.
  std::size_t BlockCount() const { return mBlocks.size(); }

private:
  std::vector<void*> mBlocks;
  char* mCursor = nullptr;
  std::size_t mRemaining = 0;
};
