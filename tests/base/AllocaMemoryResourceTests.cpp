#include "base/memory/AllocaMemoryResource.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory_resource>
#include <new>
#include <vector>

namespace {

TEST(AllocaMemoryResourceTest, RequestsRoundUpToEightAndOnlyTheLastBlockComesBack) {
  alignas(16) std::byte buffer[64];
  TAllocaMemoryResource<8> resource(buffer, sizeof(buffer));
  struct TBumpCase {
    std::size_t mBytes;
    std::size_t mUsedAfter;
  };
  const TBumpCase cases[] = {{1, 8}, {8, 16}, {9, 32}, {0, 32}, {12, 48}};
  std::vector<void*> blocks;
  for (const TBumpCase& c : cases) {
    SCOPED_TRACE(c.mBytes);
    const std::size_t before = resource.UsedBytes();
    void* block = resource.allocate(c.mBytes, 1);
    EXPECT_EQ(block, buffer + before);
    EXPECT_EQ(resource.UsedBytes(), c.mUsedAfter);
    blocks.push_back(block);
  }
  // An earlier block stays used; the last one goes back to its start.
  resource.deallocate(blocks[1], 8, 1);
  EXPECT_EQ(resource.UsedBytes(), 48u);
  resource.deallocate(blocks[4], 12, 1);
  EXPECT_EQ(resource.UsedBytes(), 32u);
  EXPECT_EQ(resource.allocate(16, 1), buffer + 32);
}

TEST(AllocaMemoryResourceTest, ARequestBeyondTheBufferThrowsAndChangesNothing) {
  alignas(16) std::byte buffer[32];
  TAllocaMemoryResource<8> resource(buffer, sizeof(buffer));
  resource.allocate(20, 1);
  EXPECT_THROW(resource.allocate(9, 1), std::bad_array_new_length);
  EXPECT_EQ(resource.UsedBytes(), 24u);
  EXPECT_EQ(resource.allocate(8, 1), buffer + 24);
  EXPECT_THROW(resource.allocate(static_cast<std::size_t>(-1), 1), std::bad_array_new_length);
}

TEST(AllocaMemoryResourceTest, AResourceEqualsOnlyItselfAndServesContainers) {
  alignas(16) std::byte first[256];
  alignas(16) std::byte second[256];
  TAllocaMemoryResource<8> a(first, sizeof(first));
  TAllocaMemoryResource<8> b(second, sizeof(second));
  EXPECT_TRUE(a.is_equal(a));
  EXPECT_FALSE(a.is_equal(b));
  EXPECT_FALSE(a == b);

  const float history[] = {3.0f, 1.0f, 2.0f};
  std::pmr::vector<float> sorted(std::begin(history), std::end(history), &a);
  EXPECT_GE(static_cast<const void*>(sorted.data()), static_cast<const void*>(first));
  EXPECT_LT(static_cast<const void*>(sorted.data()), static_cast<const void*>(first + sizeof(first)));
  EXPECT_EQ(a.UsedBytes(), 16u);
  sorted = std::pmr::vector<float>(&a);
  EXPECT_EQ(a.UsedBytes(), 0u);
}

TEST(AllocaMemoryResourceTest, TheSizingRuleFitsItsReservationExactly) {
  // Three 4-byte elements: 12 bytes rounded to a capacity of 16, which one reservation fills.
  alignas(16) std::byte buffer[16];
  TAllocaMemoryResource<8> resource(buffer, sizeof(buffer));
  std::pmr::vector<float> values(&resource);
  values.reserve(3);
  EXPECT_EQ(resource.UsedBytes(), 16u);
  EXPECT_THROW(resource.allocate(1, 1), std::bad_array_new_length);
  EXPECT_EQ(resource.UsedBytes(), 16u);
}

TEST(AllocaMemoryResourceTest, BlocksGivenBackNewestFirstAreAllReclaimed) {
  alignas(16) std::byte buffer[64];
  TAllocaMemoryResource<8> resource(buffer, sizeof(buffer));
  void* a = resource.allocate(12, 1);
  void* b = resource.allocate(8, 1);
  struct TGiveBackCase {
    void* mBlock;
    std::size_t mBytes;
    std::size_t mUsedAfter;
  };
  alignas(16) std::byte outside[16];
  const TGiveBackCase cases[] = {
      {a, 12, 24},          // not the newest: nothing
      {outside, 8, 24},     // not from this buffer
      {b, 8, 16},           // the newest: back to its start
      {b, 8, 16},           // twice: no longer ends at the position
      {a, 12, 0},           // now the newest
  };
  for (const TGiveBackCase& c : cases) {
    resource.deallocate(c.mBlock, c.mBytes, 1);
    EXPECT_EQ(resource.UsedBytes(), c.mUsedAfter);
  }
}

TEST(AllocaMemoryResourceTest, AnEmptyResourceServesEmptyContainersOnly) {
  TAllocaMemoryResource<8> resource(nullptr, 0);
  std::pmr::vector<double> values(&resource);
  values.reserve(0);
  EXPECT_TRUE(values.empty());
  EXPECT_THROW(values.reserve(1), std::bad_array_new_length);
  EXPECT_THROW(resource.allocate(1, 1), std::bad_array_new_length);
  EXPECT_EQ(resource.UsedBytes(), 0u);
  TAllocaMemoryResource<8> other(nullptr, 0);
  EXPECT_FALSE(resource.is_equal(other));
}

}  // namespace
