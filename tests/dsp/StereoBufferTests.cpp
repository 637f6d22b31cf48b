/*
 * Checks how TStereoBuffer sizes its two channels and what survives when growing it runs out of
 * memory. The first test carries one buffer through a table, so each row starts from the block the
 * previous row left. The second makes the heap refuse a larger block and then repeats the same
 * request with memory available.
 */
#include "dsp/audio/StereoBuffer.h"

#include "base/text/ReadableException.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// 32 bytes are eight floats, so a stride that is a multiple of eight keeps the right channel
// aligned whenever the left one is.
bool IsStereoChannelAligned(const float* pointer) { return reinterpret_cast<uintptr_t>(pointer) % 32 == 0; }

TEST(StereoBufferTest, ChannelsAreRoundedUpToEightFramesInOneAlignedBlock) {
  struct TStereoBufferCase {
    int mFrames;
    std::size_t mStride;
    bool mKeepsBlock;
  };
  // Row order matters: 8 reuses the block made for 1 because both need a stride of 8, and 16
  // reuses the one made for 9.
  const TStereoBufferCase cases[] = {
      {1, 8, false}, {8, 8, true}, {9, 16, false}, {9, 16, true}, {16, 16, true}, {1000, 1000, false},
      {1001, 1008, false}, {0, 0, false}, {-5, 0, false}, {3, 8, false},
  };
  TStereoBuffer buffer;
  EXPECT_EQ(buffer.NumFrames(), 0);
  EXPECT_EQ(buffer.Left(), nullptr);
  EXPECT_EQ(buffer.Right(), nullptr);
  for (const TStereoBufferCase& c : cases) {
    SCOPED_TRACE(c.mFrames);
    const float* before = buffer.Left();
    buffer.SetNumFrames(c.mFrames);
    // A negative count is reported back as given, although its stride is 0 and it has no channels.
    EXPECT_EQ(buffer.NumFrames(), c.mFrames);
    EXPECT_EQ(buffer.Stride(), c.mStride);
    if (c.mStride == 0) {
      EXPECT_EQ(buffer.Left(), nullptr);
      EXPECT_EQ(buffer.Right(), nullptr);
      continue;
    }
    EXPECT_EQ(buffer.Right(), buffer.Left() + c.mStride);
    EXPECT_TRUE(IsStereoChannelAligned(buffer.Left()));
    EXPECT_TRUE(IsStereoChannelAligned(buffer.Right()));
    // Only reuse is asserted, because a newly allocated block could happen to land on the old
    // address.
    if (c.mKeepsBlock) {
      EXPECT_EQ(buffer.Left(), before);
    }
    // Both channels are usable over the whole stride.
    buffer.Left()[c.mStride - 1] = 1.0f;
    buffer.Right()[c.mStride - 1] = 2.0f;
    buffer.Clear();
    EXPECT_EQ(buffer.Left()[c.mStride - 1], 0.0f);
    EXPECT_EQ(buffer.Right()[c.mStride - 1], 0.0f);
  }
}

TEST(StereoBufferTest, AFailedGrowthKeepsThePreviousBlock) {
  TStereoBuffer buffer;
  buffer.SetNumFrames(100);
  float* left = buffer.Left();
  left[99] = 5.0f;
  {
    const TestEnvironment::TScopedFailingHeap failingHeap(1024 * 1024);
    // Two channels of 300000 four-byte floats take 2,400,000 bytes, more than the 1,048,576 given
    // above.
    EXPECT_THROW(buffer.SetNumFrames(300000), TOutOfMemoryException);
  }
  EXPECT_EQ(buffer.NumFrames(), 100);
  EXPECT_EQ(buffer.Left(), left);
  EXPECT_EQ(buffer.Stride(), 104u);
  EXPECT_EQ(left[99], 5.0f);
  // The same count again is a real change now, not a no-op.
  buffer.SetNumFrames(300000);
  EXPECT_EQ(buffer.Stride(), 300000u);
}

}  // namespace
