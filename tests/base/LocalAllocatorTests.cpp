/*
 * Pins down how the arena rounds, packs and splits requests, by comparing the addresses it hands
 * out and counting its blocks. Later expectations rest on the bytes taken by earlier requests, so
 * their order matters.
 */
#include "base/memory/LocalAllocator.h"

#include "base/core/Ptr.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>

namespace {

TEST(LocalAllocatorTest, ChunksAreFourPagesLessTwentyFourBytes) {
  EXPECT_EQ(TLocalAllocator::ChunkSize(), 4 * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) - 24);
  if (sysconf(_SC_PAGESIZE) == 4096) {
    EXPECT_EQ(TLocalAllocator::ChunkSize(), 16360u);
  }
}

TEST(LocalAllocatorTest, SmallRequestsShareChunksAndLargeOnesGetTheirOwnBlock) {
  TPtr<TLocalAllocator> arena(new TLocalAllocator());
  EXPECT_EQ(arena->Allocate(0), nullptr);
  EXPECT_EQ(arena->BlockCount(), 0u);
  char* first = static_cast<char*>(arena->Allocate(10));
  char* second = static_cast<char*>(arena->Allocate(10));
  EXPECT_EQ(second - first, 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
  EXPECT_EQ(arena->BlockCount(), 1u);

  void* large = arena->Allocate(TLocalAllocator::ChunkSize() + 1);
  EXPECT_NE(large, nullptr);
  EXPECT_EQ(arena->BlockCount(), 2u);
  // The current chunk still serves small requests after a large one.
  char* third = static_cast<char*>(arena->Allocate(1));
  EXPECT_EQ(third - second, 16);

  // Three small requests took 16 bytes apiece, hence 48. With a chunk of 16360 bytes the bound is
  // 16352, so sixteen requests of 1008 rounded bytes bring the total to 16176, and 2000 more need
  // a new chunk.
  std::size_t filled = 48;
  while (filled + 1000 <= (TLocalAllocator::ChunkSize() & ~std::size_t(15))) {
    arena->Allocate(1000);
    filled += 1008;
  }
  EXPECT_EQ(arena->BlockCount(), 2u);
  arena->Allocate(2000);
  EXPECT_EQ(arena->BlockCount(), 3u);
  // Everything goes when the last reference does (the leak checker sees it otherwise).
}

}  // namespace
