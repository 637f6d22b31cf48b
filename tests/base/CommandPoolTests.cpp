#include "ThreadSystemFixture.h"

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/CommandPoolAllocator.h"
#include "base/threads/CommandPoolGlobals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kHeader = TCommandPoolAllocator::kChunkHeaderSize;

std::uintptr_t PoolAddress(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(CommandPoolAllocatorTest, MakesPageSizedBlocksInAdvance) {
  TPtr<TCommandPoolAllocator> allocator(new TCommandPoolAllocator());
  EXPECT_EQ(allocator->BlockSize(), std::max<std::size_t>(TCommandPoolAllocator::PageSize(), 4096));
  EXPECT_EQ(allocator->BlockCount(), 262144 / allocator->BlockSize());
  for (std::size_t i = 0; i < allocator->BlockCount(); ++i) {
    EXPECT_EQ(allocator->Block(i)->mSearchHint.load(), -1);
  }
}

TEST(CommandPoolAllocatorTest, RequestsAtAndPastThePayloadLimit) {
  TPtr<TCommandPoolAllocator> probe(new TCommandPoolAllocator());
  const int32_t limit = static_cast<int32_t>(probe->BlockSize() - kHeader);

  struct TRow {
    int32_t mRequest;
    bool mServed;
    bool mNewBlock;
    int32_t mChunkSize;
  };
  const TRow rows[] = {
      // The limit itself never fits a block that exists (a chunk is taken only when its
      // payload holds the request plus one header): a new block is used whole.
      {limit, true, true, -limit},
      // Rounded up to the limit: the same.
      {limit - 15, true, true, -limit},
      // Request plus one header is exactly a fresh block's payload: taken whole.
      {limit - 16, true, false, -limit},
      {limit + 1, false, false, 0},
      {0, false, false, 0},
  };
  for (const TRow& row : rows) {
    TPtr<TCommandPoolAllocator> allocator(new TCommandPoolAllocator());
    const std::size_t before = allocator->BlockCount();
    void* payload = allocator->Allocate(static_cast<std::size_t>(row.mRequest));
    EXPECT_EQ(payload != nullptr, row.mServed) << row.mRequest;
    EXPECT_EQ(allocator->BlockCount(), before + (row.mNewBlock ? 1 : 0)) << row.mRequest;
    if (payload) {
      EXPECT_EQ(TCommandPoolAllocator::ChunkSizeOf(payload), row.mChunkSize) << row.mRequest;
      const std::size_t owner = row.mNewBlock ? before : 0;
      EXPECT_EQ(TCommandPoolAllocator::OwnerOf(payload), allocator->Block(owner)) << row.mRequest;
      TCommandPoolAllocator::Free(payload);
      EXPECT_EQ(TCommandPoolAllocator::ChunkSizeOf(payload), -row.mChunkSize);
    }
  }
}

TEST(CommandPoolAllocatorTest, PayloadsAreSixteenByteAlignedAndFollowEachOther) {
  TPtr<TCommandPoolAllocator> allocator(new TCommandPoolAllocator());
  const std::size_t sizes[] = {1, 17, 40, 33, 16};
  const void* previous = nullptr;
  std::size_t previousRounded = 0;
  for (std::size_t size : sizes) {
    void* payload = allocator->Allocate(size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(PoolAddress(payload) % 16, 0u) << size;
    const std::size_t rounded = (size + 15) / 16 * 16;
    EXPECT_EQ(TCommandPoolAllocator::ChunkSizeOf(payload), -static_cast<int32_t>(rounded));
    if (previous) {
      EXPECT_EQ(PoolAddress(payload), PoolAddress(previous) + previousRounded + kHeader) << size;
    }
    previous = payload;
    previousRounded = rounded;
  }
}

// Fills the first block with A (64), B (64) and C (the rest), so that block 0 has no free
// space left.
struct TFullFirstBlock {
  explicit TFullFirstBlock(TCommandPoolAllocator& allocator) {
    a = allocator.Allocate(64);
    b = allocator.Allocate(64);
    const std::size_t rest = allocator.BlockSize() - 3 * kHeader - 128;
    c = allocator.Allocate(rest - kHeader);  // plus one header: the whole remaining chunk
    EXPECT_EQ(TCommandPoolAllocator::OwnerOf(c), allocator.Block(0));
    EXPECT_EQ(TCommandPoolAllocator::ChunkSizeOf(c), -static_cast<int32_t>(rest));
  }
  void* a;
  void* b;
  void* c;
};

TEST(CommandPoolAllocatorTest, FreedNeighboursAreMergedByTheNextSearch) {
  TPtr<TCommandPoolAllocator> allocator(new TCommandPoolAllocator());
  TFullFirstBlock block(*allocator);
  TCommandPoolAllocator::Free(block.a);
  TCommandPoolAllocator::Free(block.b);

  // 64 + 16 + 64 = 144 payload bytes after merging: 129 bytes (144 rounded) plus a header
  // do not fit, 128 plus a header fill it exactly.
  void* tooBig = allocator->Allocate(129);
  EXPECT_NE(TCommandPoolAllocator::OwnerOf(tooBig), allocator->Block(0));
  void* merged = allocator->Allocate(128);
  EXPECT_EQ(merged, block.a);
  EXPECT_EQ(TCommandPoolAllocator::ChunkSizeOf(merged), -144);
}

TEST(CommandPoolAllocatorTest, AFailedSearchRemembersTheLargestFreeChunkUntilTheNextFree) {
  TPtr<TCommandPoolAllocator> allocator(new TCommandPoolAllocator());
  TFullFirstBlock block(*allocator);
  TCommandPoolAllocator::Free(block.a);
  EXPECT_EQ(allocator->Block(0)->mSearchHint.load(), -1);

  void* elsewhere = allocator->Allocate(100);  // needs 128 bytes; block 0 has 64 free
  EXPECT_EQ(TCommandPoolAllocator::OwnerOf(elsewhere), allocator->Block(1));
  EXPECT_EQ(allocator->Block(0)->mSearchHint.load(), 64);

  TCommandPoolAllocator::Free(block.c);
  EXPECT_EQ(allocator->Block(0)->mSearchHint.load(), -1);
  void* reused = allocator->Allocate(100);
  EXPECT_EQ(TCommandPoolAllocator::OwnerOf(reused), allocator->Block(0));
}

TEST(CommandPoolAllocatorTest, GrowsWhenFullAndReusesFreedSpace) {
  TPtr<TCommandPoolAllocator> allocator(new TCommandPoolAllocator());
  const std::size_t preallocated = allocator->BlockCount();
  std::vector<void*> payloads;
  // Twice what was made in advance.
  const std::size_t count = 2 * TCommandPoolAllocator::kPreallocatedBytes / (112 + kHeader);
  for (std::size_t i = 0; i < count; ++i) {
    payloads.push_back(allocator->Allocate(112));
    ASSERT_NE(payloads.back(), nullptr);
  }
  const std::size_t grown = allocator->BlockCount();
  EXPECT_GT(grown, preallocated);
  for (void* payload : payloads) {
    TCommandPoolAllocator::Free(payload);
  }
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_NE(allocator->Allocate(112), nullptr);
  }
  EXPECT_EQ(allocator->BlockCount(), grown);
}

// --- command memory by role ----------------------------------------------------------------

int gCommandsAlive = 0;

class TCountedCommand : public TCommand {
public:
  TCountedCommand() { ++gCommandsAlive; }
  ~TCountedCommand() override { --gCommandsAlive; }
  void Execute() override {}
  int64_t mPayload[3] = {};
};

class TOversizedCommand : public TCountedCommand {
public:
  char mBytes[8192] = {};
};

using CommandMemoryTest = ThreadSystemTest;

TEST_F(CommandMemoryTest, EachRoleAllocatesFromItsOwnPool) {
  TPtr<TCommand> fromGui(new TCountedCommand());
  TPtr<TCommand> fromAudio;
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    fromAudio = new TCountedCommand();
  }
  const TCommandPoolAllocator::TMemoryBlock* guiBlock = TCommandPoolAllocator::OwnerOf(fromGui.Get());
  const TCommandPoolAllocator::TMemoryBlock* audioBlock = TCommandPoolAllocator::OwnerOf(fromAudio.Get());
  EXPECT_TRUE(Pools().SharedAllocator().OwnsBlock(guiBlock));
  EXPECT_TRUE(Pools().AudioAllocator().OwnsBlock(audioBlock));
  EXPECT_EQ(PoolAddress(fromAudio.Get()) % 16, 0u);

  if (Pools().SlaveAllocatorCount() > 0) {
    Manager().LeaveRole(kThreadRoleGui);
    TPtr<TCommand> fromSlave;
    {
      TScopedAudioSlave slave;
      fromSlave = new TCountedCommand();
    }
    Manager().EnterRole(kThreadRoleGui);
    EXPECT_TRUE(Pools().SlaveAllocator(0).OwnsBlock(TCommandPoolAllocator::OwnerOf(fromSlave.Get())));
  }

  // Released on the GUI thread, the Audio command's chunk goes back to the Audio pool's block.
  void* audioMemory = fromAudio.Get();
  fromAudio.Reset();
  EXPECT_GT(TCommandPoolAllocator::ChunkSizeOf(audioMemory), 0);
  EXPECT_EQ(TCommandPoolAllocator::OwnerOf(audioMemory), audioBlock);
  EXPECT_EQ(audioBlock->mSearchHint.load(), -1);
  fromGui.Reset();
  EXPECT_EQ(gCommandsAlive, 0);
}

TEST_F(CommandMemoryTest, ACommandTooBigForABlockIsNotMade) {
  TCommand* command = new TOversizedCommand();
  EXPECT_EQ(command, nullptr);
  EXPECT_EQ(gCommandsAlive, 0);
}

TEST(CommandMemoryWithoutPoolsTest, CommandsComeFromTheFrameworkAllocator) {
  ASSERT_EQ(TCommandPoolGlobals::Instance(), nullptr);
  TPtr<TCommand> command(new TCountedCommand());
  ASSERT_NE(command.Get(), nullptr);
  EXPECT_EQ(TCommandPoolAllocator::OwnerOf(command.Get()), nullptr);
  EXPECT_EQ(PoolAddress(command.Get()) % 16, 0u);
  command.Reset();
  EXPECT_EQ(gCommandsAlive, 0);
}

}  // namespace
