/*
 * Checks the TLSF allocator from the outside: block sizes, alignment, refused requests, merging,
 * reallocation and a long random mix. Most tests build a TTlsfArena, which puts the control
 * structure and one region in a single buffer, work through Tlsf() and then compare Blocks() with
 * what the region should hold. Several end by freeing everything and expecting one free block,
 * since a lost or unmerged block would show up as an extra entry. The two tests of refused memory
 * use static buffers instead, because they need control over addresses and region sizes.
 */
#include "base/memory/Tlsf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

uintptr_t TlsfAddress(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// A control structure and one region in a 16-byte aligned buffer.
class TTlsfArena {
public:
  // The division rounds down, so the extra element keeps the buffer large enough: with 16-byte
  // elements, 10632 bytes give 664 + 1 elements, or 10640 bytes. The element type is also what
  // aligns the start of the buffer.
  explicit TTlsfArena(std::size_t regionSize)
      : mStorage(new std::max_align_t[(TTlsf::kControlSize + regionSize) / sizeof(std::max_align_t) + 1]),
        mRegionSize(regionSize) {
    mTlsf = TTlsf::CreateWithRegion(mStorage.get(), TTlsf::kControlSize + regionSize);
  }
  TTlsf& Tlsf() { return *mTlsf; }
  void* Region() { return reinterpret_cast<char*>(mStorage.get()) + TTlsf::kControlSize; }

  struct TBlock {
    std::size_t mSize;
    bool mUsed;
  };
  // Lists used and free blocks alike, in the order of the walk. The lambda captures nothing and
  // gets the vector through the context pointer, so the cast must name exactly the type passed in
  // below.
  std::vector<TBlock> Blocks() {
    std::vector<TBlock> blocks;
    TTlsf::WalkRegion(
        Region(),
        [](void*, std::size_t size, bool used, void* context) {
          static_cast<std::vector<TBlock>*>(context)->push_back({size, used});
        },
        &blocks);
    return blocks;
  }
  // The usable bytes of the region as one free block.
  std::size_t WholeRegion() const { return (mRegionSize - TTlsf::kRegionOverhead) & ~std::size_t(7); }

private:
  std::unique_ptr<std::max_align_t[]> mStorage;
  std::size_t mRegionSize;
  // Points into mStorage and is not deleted separately; it ends with the buffer.
  TTlsf* mTlsf;
};

TEST(TlsfAllocatorTest, TheControlStructureAndRegionOverheadHaveTheirFixedSizes) {
  EXPECT_EQ(sizeof(TTlsf), 6536u);
  TTlsfArena arena(4096);
  const auto blocks = arena.Blocks();
  ASSERT_EQ(blocks.size(), 1u);
  // 16 of the 4096 bytes go to the region's overhead, so an untouched region is one free block of
  // 4080.
  EXPECT_EQ(blocks[0].mSize, 4096u - 16u);
  EXPECT_FALSE(blocks[0].mUsed);
}

TEST(TlsfAllocatorTest, RequestsAreRoundedToEightBytesAndAtLeastTwentyFour) {
  struct TCase {
    std::size_t mRequest;
    std::size_t mRecorded;
  };
  // Both sides of each step: 1 and 8 are lifted to the minimum of 24, 24 stays, 25 goes on to 32,
  // and 256 and 1000 are multiples of eight already.
  const TCase cases[] = {{1, 24},    {8, 24},    {24, 24},     {25, 32},    {100, 104},
                         {255, 256}, {256, 256}, {1000, 1000}, {4001, 4008}};
  TTlsfArena arena(64 * 1024);
  for (const TCase& c : cases) {
    void* block = arena.Tlsf().Allocate(c.mRequest);
    ASSERT_NE(block, nullptr) << c.mRequest;
    EXPECT_EQ(TTlsf::BlockSize(block), c.mRecorded) << c.mRequest;
    EXPECT_EQ(TlsfAddress(block) % 8, 0u);
    arena.Tlsf().Free(block);
  }
  EXPECT_TRUE(arena.Tlsf().CheckIntegrity());
}

TEST(TlsfAllocatorTest, ZeroAndFourGigabyteRequestsFail) {
  TTlsfArena arena(4096);
  EXPECT_EQ(arena.Tlsf().Allocate(0), nullptr);
  EXPECT_EQ(arena.Tlsf().Allocate(uint64_t(1) << 32), nullptr);
  // This size rounds up to 2^32 itself. Rounding SIZE_MAX up, as in the next call, would wrap to
  // 0, so a limit tested only on the rounded value would miss it.
  EXPECT_EQ(arena.Tlsf().Allocate((uint64_t(1) << 32) - 1), nullptr);
  EXPECT_EQ(arena.Tlsf().Allocate(SIZE_MAX), nullptr);
  // The size rounds to SIZE_MAX - 7 without wrapping, but adding the alignment of 64 to that would
  // wrap to 56, which this region could serve.
  EXPECT_EQ(arena.Tlsf().AllocateAligned(64, SIZE_MAX - 8), nullptr);
  EXPECT_EQ(arena.Tlsf().Allocate(8192), nullptr) << "larger than the region";
  EXPECT_TRUE(arena.Tlsf().CheckIntegrity());
}

TEST(TlsfAllocatorTest, MisalignedMemoryIsRefusedWithTheDiagnostic) {
  alignas(16) static char storage[TTlsf::kControlSize + 256];
  testing::internal::CaptureStdout();
  EXPECT_EQ(TTlsf::Create(storage + 4), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Memory must be aligned to 8 bytes.\n");

  TTlsf* tlsf = TTlsf::Create(storage);
  ASSERT_NE(tlsf, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tlsf->AddRegion(storage + TTlsf::kControlSize + 4, 128));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_add_pool: Memory must be aligned by 8 bytes.\n");
  // The refused region added nothing, so the allocator exists but has no memory to give.
  EXPECT_EQ(tlsf->Allocate(8), nullptr);
}

TEST(TlsfAllocatorTest, RegionsBelowFortyBytesAreRefusedAndFortyIsTheSmallestAccepted) {
  alignas(16) static char storage[TTlsf::kControlSize + 64];
  TTlsf* tlsf = TTlsf::Create(storage);
  char* region = storage + TTlsf::kControlSize;
  const std::string sizeDiagnostic =
      "tlsf_add_pool: Memory size must be between 0x28 and 0x100000000 bytes.\n";
  // 0 and 15 are below the 16 bytes of overhead, where an unsigned subtraction would wrap to a
  // huge size; 39 is one byte short of the limit.
  for (std::size_t size : {std::size_t(0), std::size_t(15), std::size_t(39)}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tlsf->AddRegion(region, size)) << size;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), sizeDiagnostic) << size;
  }
  testing::internal::CaptureStdout();
  EXPECT_TRUE(tlsf->AddRegion(region, 40));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // 40 bytes less 16 of overhead leave a single block of 24. Taking it empties the region, so even
  // one more byte fails.
  void* block = tlsf->Allocate(24);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(TTlsf::BlockSize(block), 24u);
  EXPECT_EQ(tlsf->Allocate(1), nullptr);
}

TEST(TlsfAllocatorTest, FreedNeighboursCoalesceIntoOneBlockInAnyOrder) {
  // All six orders, so that a block meets a free neighbour before it, behind it or on both sides.
  // In {0, 2, 1}, block 2 joins the free rest of the region and block 1 then closes the gap
  // between two free blocks.
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {2, 0, 1}, {1, 2, 0}};
  for (const auto& order : orders) {
    TTlsfArena arena(8192);
    void* blocks[3] = {arena.Tlsf().Allocate(100), arena.Tlsf().Allocate(200), arena.Tlsf().Allocate(300)};
    ASSERT_EQ(arena.Blocks().size(), 4u);
    for (int i : order) {
      arena.Tlsf().Free(blocks[i]);
      EXPECT_TRUE(arena.Tlsf().CheckIntegrity());
    }
    const auto after = arena.Blocks();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].mSize, arena.WholeRegion());
    EXPECT_FALSE(after[0].mUsed);
  }
}

TEST(TlsfAllocatorTest, AnExhaustedRegionServesItsWholeSizeAgainOnceFreed) {
  TTlsfArena arena(16 * 1024);
  std::vector<void*> blocks;
  while (void* block = arena.Tlsf().Allocate(40)) {
    blocks.push_back(block);
  }
  EXPECT_GT(blocks.size(), 200u);
  // Frees every other block. The used ones in between keep the holes from merging, so much memory
  // is free but no piece of 200 bytes.
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    arena.Tlsf().Free(blocks[i]);
  }
  EXPECT_EQ(arena.Tlsf().Allocate(200), nullptr) << "only 40-byte holes are left";
  for (std::size_t i = 1; i < blocks.size(); i += 2) {
    arena.Tlsf().Free(blocks[i]);
  }
  const auto freed = arena.Blocks();
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0].mSize, arena.WholeRegion());
  // A good fit looks one size class up, so the largest request that surely fits is a class
  // below the block's own.
  EXPECT_NE(arena.Tlsf().Allocate(arena.WholeRegion() / 2 + arena.WholeRegion() / 4), nullptr);
  EXPECT_TRUE(arena.Tlsf().CheckIntegrity());
}

TEST(TlsfAllocatorTest, ReallocationGrowsInPlaceIntoAFreeSuccessorAndMovesOtherwise) {
  TTlsfArena arena(8192);
  TTlsf& tlsf = arena.Tlsf();
  char* a = static_cast<char*>(tlsf.Allocate(64));
  std::memset(a, 'a', 64);
  // The rest of the region follows a: growth stays in place.
  char* grown = static_cast<char*>(tlsf.Reallocate(a, 256));
  EXPECT_EQ(grown, a);
  EXPECT_EQ(TTlsf::BlockSize(grown), 256u);
  EXPECT_EQ(std::string(grown, 64), std::string(64, 'a'));

  // A used successor makes it move, with the old contents copied.
  char* b = static_cast<char*>(tlsf.Allocate(32));
  // b was cut from the only free block, which began right behind grown, so grown has no room to
  // extend.
  char* moved = static_cast<char*>(tlsf.Reallocate(grown, 1024));
  EXPECT_NE(moved, grown);
  EXPECT_EQ(std::string(moved, 64), std::string(64, 'a'));
  EXPECT_TRUE(tlsf.CheckIntegrity());

  // Shrinking stays in place.
  char* shrunk = static_cast<char*>(tlsf.Reallocate(moved, 100));
  EXPECT_EQ(shrunk, moved);
  EXPECT_EQ(TTlsf::BlockSize(shrunk), 104u);

  // Too large: null, the block stays.
  EXPECT_EQ(tlsf.Reallocate(shrunk, 100000), nullptr);
  EXPECT_EQ(std::string(shrunk, 64), std::string(64, 'a'));

  // Size zero frees the block and returns null, so null is no failure here, unlike in the call
  // above. With b gone too, the region is whole again.
  EXPECT_EQ(tlsf.Reallocate(shrunk, 0), nullptr);
  EXPECT_EQ(tlsf.Reallocate(b, 0), nullptr);
  ASSERT_EQ(arena.Blocks().size(), 1u);
  EXPECT_TRUE(tlsf.CheckIntegrity());
  // A null block reallocates as a new allocation.
  void* fresh = tlsf.Reallocate(nullptr, 10);
  EXPECT_EQ(TTlsf::BlockSize(fresh), 24u);
}

TEST(TlsfAllocatorTest, AlignedAllocationsGiveTheirLeadingGapBackAsAFreeBlock) {
  for (std::size_t alignment : {std::size_t(1), std::size_t(8), std::size_t(16), std::size_t(32),
                                std::size_t(64), std::size_t(256), std::size_t(4096)}) {
    TTlsfArena arena(64 * 1024);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) {
      void* block = arena.Tlsf().AllocateAligned(alignment, 24 + 40 * i);
      ASSERT_NE(block, nullptr) << alignment;
      // Alignments below 8 still give multiples of 8, the allocator's own step.
      EXPECT_EQ(TlsfAddress(block) % (alignment < 8 ? 8 : alignment), 0u) << alignment;
      blocks.push_back(block);
    }
    EXPECT_TRUE(arena.Tlsf().CheckIntegrity()) << alignment;
    // A gap in front of an aligned address becomes a block of its own, so it must never be smaller
    // than the minimum.
    for (const auto& block : arena.Blocks()) {
      EXPECT_GE(block.mSize, TTlsf::kMinimumBlockSize);
    }
    for (void* block : blocks) {
      arena.Tlsf().Free(block);
    }
    EXPECT_EQ(arena.Blocks().size(), 1u) << alignment;
  }
  TTlsfArena arena(4096);
  EXPECT_EQ(arena.Tlsf().AllocateAligned(48, 16), nullptr) << "not a power of two";
}

// Doubles, pointers and 64-bit atomics are naturally aligned in every block (UBSan checks the
// accesses).
TEST(TlsfAllocatorTest, BlocksHoldDoublesPointersAndAtomics) {
  struct TProbe {
    char mTag;
    double mValue;
    void* mPointer;
    std::atomic<uint64_t> mCounter;
  };
  TTlsfArena arena(32 * 1024);
  std::vector<TProbe*> probes;
  for (int i = 0; i < 50; ++i) {
    // The extra 0 to 12 bytes vary the block sizes, so the probes don't all lie at one fixed
    // distance.
    void* memory = arena.Tlsf().Allocate(sizeof(TProbe) + (i % 5) * 3);
    ASSERT_NE(memory, nullptr);
    // Multiples of 0.25 this small are exact in a double, so the values can be compared for
    // equality later.
    auto* probe = new (memory) TProbe{static_cast<char>(i), i * 0.25, memory, {0}};
    probe->mCounter.fetch_add(static_cast<uint64_t>(i));
    EXPECT_EQ(TlsfAddress(&probe->mValue) % alignof(double), 0u);
    EXPECT_EQ(TlsfAddress(&probe->mCounter) % alignof(std::atomic<uint64_t>), 0u);
    probes.push_back(probe);
  }
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(probes[i]->mValue, i * 0.25);
    EXPECT_EQ(probes[i]->mCounter.load(), static_cast<uint64_t>(i));
    arena.Tlsf().Free(probes[i]);
  }
}

// A long mixed sequence keeps every block's contents and the free structure intact.
TEST(TlsfAllocatorTest, RandomAllocationsReallocationsAndReleasesKeepContentsAndStructure) {
  TTlsfArena arena(256 * 1024);
  TTlsf& tlsf = arena.Tlsf();
  // mSize is the size asked for, not the rounded one; each of those bytes holds mFill between
  // steps.
  struct TLive {
    unsigned char* mBlock;
    std::size_t mSize;
    unsigned char mFill;
  };
  std::vector<TLive> live;
  std::mt19937 random(12345);
  auto check = [](const TLive& l) {
    for (std::size_t i = 0; i < l.mSize; ++i) {
      if (l.mBlock[i] != l.mFill) {
        return false;
      }
    }
    return true;
  };
  for (int step = 0; step < 20000; ++step) {
    const unsigned action = random() % 10;
    // Of ten actions, five allocate, three free and two reallocate, so live blocks pile up and the
    // region runs full. Null results are therefore expected and leave the list unchanged. While
    // nothing is live, every action allocates.
    if (action < 5 || live.empty()) {
      const std::size_t size = 1 + random() % (random() % 8 == 0 ? 4000 : 200);
      // Action 0 asks for an alignment from 8 (1 << 3) to 256 (1 << 8); an alignment of 0 selects
      // the plain call.
      const std::size_t alignment = action == 0 ? std::size_t(1) << (3 + random() % 6) : 0;
      auto* block = static_cast<unsigned char*>(alignment ? tlsf.AllocateAligned(alignment, size)
                                                          : tlsf.Allocate(size));
      if (block) {
        const auto fill = static_cast<unsigned char>(step);
        std::memset(block, fill, size);
        live.push_back({block, size, fill});
      }
    } else if (action < 8) {
      const std::size_t index = random() % live.size();
      ASSERT_TRUE(check(live[index])) << step;
      tlsf.Free(live[index].mBlock);
      // The order of the list doesn't matter, so the last entry fills the hole instead of shifting
      // the rest.
      live[index] = live.back();
      live.pop_back();
    } else {
      TLive& l = live[random() % live.size()];
      const std::size_t size = 1 + random() % 3000;
      auto* block = static_cast<unsigned char*>(tlsf.Reallocate(l.mBlock, size));
      // On null the old block is still valid with its contents, so its entry must stay as it is.
      if (block) {
        // Only the shorter length is preserved: growing from 100 to 300 bytes keeps 100, shrinking
        // to 40 keeps 40. The memset afterwards fills the new tail, so that check() holds for the
        // whole block again.
        const std::size_t kept = size < l.mSize ? size : l.mSize;
        for (std::size_t i = 0; i < kept; ++i) {
          ASSERT_EQ(block[i], l.mFill) << step;
        }
        std::memset(block, l.mFill, size);
        l.mBlock = block;
        l.mSize = size;
      }
    }
    if (step % 1000 == 0) {
      ASSERT_TRUE(tlsf.CheckIntegrity()) << step;
    }
  }
  for (const TLive& l : live) {
    ASSERT_TRUE(check(l));
    tlsf.Free(l.mBlock);
  }
  EXPECT_TRUE(tlsf.CheckIntegrity());
  ASSERT_EQ(arena.Blocks().size(), 1u);
}

}  // namespace
