#include "ThreadSystemFixture.h"

#include "tests/support/AllocationTrap.h"

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/CommandPoolAllocator.h"
#include "base/threads/CommandPoolGlobals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlockHeader = TCommandPoolAllocator::kBlockHeaderSize;

std::uintptr_t PoolAddress(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// How many slots of the class serving `payload` bytes one block holds.
std::size_t SlotsPerBlock(const TCommandPoolAllocator& pool, std::size_t payload) {
  return (pool.BlockSize() - kBlockHeader) / pool.PayloadSizeFor(payload);
}

void FreeHeldSlotsOf(const std::vector<void*>& held) {
  for (void* payload : held) {
    TCommandPoolAllocator::Free(payload);
  }
}

TEST(CommandPoolAllocatorTest, MakesUnclaimedBlocksAndAReserveInAdvance) {
  TPtr<TCommandPoolAllocator> pool(new TCommandPoolAllocator());
  EXPECT_EQ(pool->BlockSize(), std::max<std::size_t>(TCommandPoolAllocator::PageSize(), 4096));
  const std::size_t unclaimed = TCommandPoolAllocator::kPreallocatedBytes / pool->BlockSize();
  EXPECT_EQ(pool->UnclaimedBlockCount(), unclaimed);
  EXPECT_EQ(pool->ReserveBlockCount(), static_cast<std::size_t>(TCommandPoolAllocator::kReserveBlockCount));
  EXPECT_EQ(pool->BlockCount(), unclaimed + TCommandPoolAllocator::kReserveBlockCount);
}

TEST(CommandPoolAllocatorTest, EachRequestGetsTheSmallestClassThatHoldsItSixteenByteAligned) {
  TPtr<TCommandPoolAllocator> pool(new TCommandPoolAllocator());
  const std::size_t wholeBlock = pool->BlockSize() - kBlockHeader;
  struct TClassCase {
    std::size_t mRequest;
    std::size_t mPayload;  // 0: refused
  };
  const TClassCase cases[] = {
      {0, 0},       {1, 16},     {16, 16},          {17, 32},         {40, 48},
      {112, 112},   {113, 144},  {1344, 1344},      {1345, 2016},     {2016, 2016},
      {2017, wholeBlock},        {wholeBlock, wholeBlock},            {wholeBlock + 1, 0},
  };
  for (const TClassCase& c : cases) {
    SCOPED_TRACE(c.mRequest);
    EXPECT_EQ(pool->PayloadSizeFor(c.mRequest), c.mPayload);
    void* payload = pool->Allocate(c.mRequest, false);
    ASSERT_EQ(payload != nullptr, c.mPayload != 0);
    if (payload) {
      EXPECT_EQ(PoolAddress(payload) % 16, 0u);
      EXPECT_EQ(TCommandPoolAllocator::PayloadSizeOf(payload), c.mPayload);
      EXPECT_EQ(TCommandPoolAllocator::OwnerOf(payload), pool.Get());
      TCommandPoolAllocator::Free(payload);
    }
  }
}

TEST(CommandPoolAllocatorTest, AFreedSlotGoesBackToItsOwnClass) {
  TPtr<TCommandPoolAllocator> pool(new TCommandPoolAllocator());
  // One block's worth: the slots follow each other, one slot size apart.
  std::vector<void*> block;
  for (std::size_t i = 0; i < SlotsPerBlock(*pool, 40); ++i) {
    block.push_back(pool->Allocate(40, false));
    if (i > 0) {
      EXPECT_EQ(PoolAddress(block[i]), PoolAddress(block[i - 1]) + 48) << i;
    }
  }
  TCommandPoolAllocator::Free(block[3]);
  // Another class does not get it; its own class gets it next.
  void* large = pool->Allocate(400, false);
  EXPECT_NE(large, block[3]);
  EXPECT_EQ(pool->Allocate(48, false), block[3]);
  TCommandPoolAllocator::Free(large);
  FreeHeldSlotsOf(block);
}

// A run is what as many single allocations would have given: slots of the request's class,
// one after the other across a block's end, from either kind of pool and either kind of
// thread, and nulls (not counted) where the stock ran out on a real-time thread or the request
// fits no class.
TEST(CommandPoolAllocatorTest, ARunGivesWhatAsManySingleAllocationsWould) {
  struct TRunCase {
    TCommandPoolAllocator::EAllocators mAllocators;
    bool mRealTime;
  };
  for (const TRunCase& c : {TRunCase{TCommandPoolAllocator::kOneAllocatingThread, true},
                            TRunCase{TCommandPoolAllocator::kOneAllocatingThread, false},
                            TRunCase{TCommandPoolAllocator::kAnyThreads, false},
                            TRunCase{TCommandPoolAllocator::kAnyThreads, true}}) {
    SCOPED_TRACE(testing::Message() << c.mAllocators << (c.mRealTime ? " real time" : ""));
    TPtr<TCommandPoolAllocator> pool(new TCommandPoolAllocator(c.mAllocators, 2 * TCommandPoolAllocator::BlockSizeOfThisProcess()));
    const std::size_t perBlock = SlotsPerBlock(*pool, 40);
    std::vector<void*> run(perBlock + 3, nullptr);
    EXPECT_EQ(pool->AllocateRun(40, c.mRealTime, run.data(), static_cast<int>(run.size())),
              static_cast<int>(run.size()));
    for (std::size_t i = 0; i < run.size(); ++i) {
      ASSERT_NE(run[i], nullptr) << i;
      EXPECT_EQ(TCommandPoolAllocator::PayloadSizeOf(run[i]), 48u);
      EXPECT_EQ(TCommandPoolAllocator::OwnerOf(run[i]), pool.Get());
      if (i > 0 && i != perBlock) {
        EXPECT_EQ(PoolAddress(run[i]), PoolAddress(run[i - 1]) + 48) << i;
      }
    }
    EXPECT_EQ(std::set<void*>(run.begin(), run.end()).size(), run.size());
    std::vector<void*> refused(2, run[0]);
    EXPECT_EQ(pool->AllocateRun(pool->BlockSize(), c.mRealTime, refused.data(), 2), 0);
    EXPECT_EQ(refused, std::vector<void*>(2, nullptr));
    if (c.mRealTime) {
      // The second block made in advance and the reserve, then nothing.
      const std::size_t left = (1 + TCommandPoolAllocator::kReserveBlockCount) * perBlock - 3;
      std::vector<void*> rest(left + 2, nullptr);
      EXPECT_EQ(pool->AllocateRun(40, true, rest.data(), static_cast<int>(rest.size())), static_cast<int>(left));
      EXPECT_EQ(rest[left], nullptr);
      EXPECT_EQ(rest[left + 1], nullptr);
      rest.resize(left);
      FreeHeldSlotsOf(rest);
    }
    FreeHeldSlotsOf(run);
  }
}

// Uses up the blocks made in advance with slots of one class; the pool's class list is then
// empty, and the next allocation of that class needs a new block.
std::vector<void*> ExhaustUnclaimedBlocks(TCommandPoolAllocator& pool, std::size_t payload, bool realTime) {
  const std::size_t slots = pool.UnclaimedBlockCount() * SlotsPerBlock(pool, payload);
  std::vector<void*> held;
  held.reserve(slots);
  for (std::size_t i = 0; i < slots; ++i) {
    held.push_back(pool.Allocate(payload, realTime));
  }
  EXPECT_EQ(pool.UnclaimedBlockCount(), 0u);
  return held;
}

TEST(CommandPoolAllocatorTest, AThreadThatIsNotRealTimeGrowsThePoolAndLeavesTheReserve) {
  TPtr<TCommandPoolAllocator> pool(new TCommandPoolAllocator());
  const std::size_t before = pool->BlockCount();
  const std::vector<void*> held = ExhaustUnclaimedBlocks(*pool, 100, false);
  void* grown = pool->Allocate(100, false);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(pool->BlockCount(), before + 1);
  EXPECT_EQ(pool->ReserveBlockCount(), static_cast<std::size_t>(TCommandPoolAllocator::kReserveBlockCount));
  EXPECT_FALSE(pool->IsRefillRequested());
  // Freed slots are reused before anything grows again.
  FreeHeldSlotsOf(held);
  const std::vector<void*> again = ExhaustUnclaimedBlocks(*pool, 100, false);
  EXPECT_EQ(pool->BlockCount(), before + 1);
  FreeHeldSlotsOf(again);
  TCommandPoolAllocator::Free(grown);
}

struct TReserveUses {
  int mCalls = 0;
  const TCommandPoolAllocator* mPool = nullptr;
};

void CountReserveUse(TCommandPoolAllocator& pool, void* context) {
  auto* uses = static_cast<TReserveUses*>(context);
  ++uses->mCalls;
  uses->mPool = &pool;
}

TEST(CommandPoolAllocatorTest, ARealTimeThreadAsksForOneRefillWhenItsStockRunsLowThenTakesTheReserveAndThenGetsNothing) {
  TPtr<TCommandPoolAllocator> pool(new TCommandPoolAllocator());
  TReserveUses uses;
  pool->SetReserveUseHook(&CountReserveUse, &uses);
  const std::size_t blocks = pool->BlockCount();
  const std::size_t target = pool->UnclaimedTargetCount();
  // The claim that leaves a quarter of the stock asks, once.
  std::size_t leftAtRequest = 0;
  std::vector<void*> held;
  for (std::size_t i = 0, slots = target * SlotsPerBlock(*pool, 100); i < slots; ++i) {
    held.push_back(pool->Allocate(100, true));
    if (uses.mCalls == 1 && leftAtRequest == 0) {
      leftAtRequest = pool->UnclaimedBlockCount();
    }
  }
  EXPECT_EQ(pool->UnclaimedBlockCount(), 0u);
  EXPECT_EQ(leftAtRequest, target / 4);
  EXPECT_EQ(uses.mCalls, 1) << "one request until the refill ran";
  EXPECT_EQ(uses.mPool, pool.Get());
  EXPECT_TRUE(pool->IsRefillRequested());

  std::vector<void*> fromReserve;
  const std::size_t reserveSlots = TCommandPoolAllocator::kReserveBlockCount * SlotsPerBlock(*pool, 100);
  for (std::size_t i = 0; i < reserveSlots; ++i) {
    fromReserve.push_back(pool->Allocate(100, true));
    ASSERT_NE(fromReserve.back(), nullptr) << i;
  }
  EXPECT_EQ(pool->Allocate(100, true), nullptr);
  EXPECT_EQ(uses.mCalls, 1);
  EXPECT_EQ(pool->ReserveBlockCount(), 0u);
  EXPECT_EQ(pool->BlockCount(), blocks);  // nothing came from the system

  // The refill (off the real-time thread) doubles the stock, so that the next run of the same
  // demand between two drains finds room.
  pool->RefillReserve();
  EXPECT_EQ(pool->ReserveBlockCount(), static_cast<std::size_t>(TCommandPoolAllocator::kReserveBlockCount));
  EXPECT_EQ(pool->UnclaimedTargetCount(), 2 * target);
  EXPECT_EQ(pool->UnclaimedBlockCount(), 2 * target);
  EXPECT_FALSE(pool->IsRefillRequested());
  void* afterRefill = pool->Allocate(100, true);
  EXPECT_NE(afterRefill, nullptr);
  EXPECT_EQ(uses.mCalls, 1) << "far above a quarter of the stock: no request";
  // Freed slots serve it again, one after the other, before the reserve does.
  FreeHeldSlotsOf(held);
  const std::size_t reserveLeft = pool->ReserveBlockCount();
  std::vector<void*> reused;
  for (std::size_t i = 0; i < held.size(); ++i) {
    reused.push_back(pool->Allocate(100, true));
    ASSERT_NE(reused.back(), nullptr) << i;
  }
  EXPECT_EQ(std::set<void*>(reused.begin(), reused.end()), std::set<void*>(held.begin(), held.end()));
  EXPECT_EQ(pool->ReserveBlockCount(), reserveLeft);
  FreeHeldSlotsOf(reused);
  FreeHeldSlotsOf(fromReserve);
  TCommandPoolAllocator::Free(afterRefill);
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
  EXPECT_EQ(TCommandPoolAllocator::OwnerOf(fromGui.Get()), &Pools().SharedPool());
  EXPECT_EQ(TCommandPoolAllocator::OwnerOf(fromAudio.Get()), &Pools().AudioPool());
  EXPECT_EQ(PoolAddress(fromAudio.Get()) % 16, 0u);

  if (Pools().SlavePoolCount() > 0) {
    Manager().LeaveRole(kThreadRoleGui);
    TPtr<TCommand> fromSlave;
    {
      TScopedAudioSlave slave;
      fromSlave = new TCountedCommand();
    }
    Manager().EnterRole(kThreadRoleGui);
    EXPECT_EQ(TCommandPoolAllocator::OwnerOf(fromSlave.Get()), &Pools().SlavePool(0));
  }

  // Released on the GUI thread, the Audio command's slot goes back to the Audio pool: the
  // audio thread gets it again once it used up the rest of that block.
  void* audioMemory = fromAudio.Get();
  fromAudio.Reset();
  std::vector<TPtr<TCommand>> again;
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    for (std::size_t i = 0; i < SlotsPerBlock(Pools().AudioPool(), sizeof(TCountedCommand)); ++i) {
      again.emplace_back(new TCountedCommand());
    }
  }
  EXPECT_EQ(again.back().Get(), audioMemory);
  again.clear();
  fromGui.Reset();
  EXPECT_EQ(gCommandsAlive, 0);
}

// A scope fixes the pool of the role it began in; an inner scope's pool serves until it ends,
// and after the last one each command follows the thread's role again.
TEST_F(CommandMemoryTest, AnAllocationScopeKeepsThePoolOfTheRoleItBeganIn) {
  std::vector<TPtr<TCommand>> made;
  const auto make = [&made] {
    made.emplace_back(new TCountedCommand());
    return TCommandPoolAllocator::OwnerOf(made.back().Get());
  };
  {
    const TCommandAllocationScope gui;
    EXPECT_EQ(make(), &Pools().SharedPool());
    {
      TScopedThreadRole audio(kThreadRoleAudio);
      const TCommandAllocationScope inAudio;
      EXPECT_EQ(make(), &Pools().AudioPool());
    }
    EXPECT_EQ(make(), &Pools().SharedPool());
  }
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(make(), &Pools().AudioPool());
  }
  EXPECT_EQ(make(), &Pools().SharedPool());
  // Too big for a block: refused inside a scope as outside.
  {
    const TCommandAllocationScope scope;
    EXPECT_EQ(new TOversizedCommand(), nullptr);
  }
  made.clear();
  EXPECT_EQ(gCommandsAlive, 0);
}

TEST_F(CommandMemoryTest, ACommandTooBigForABlockIsNotMadeAndItsPostIsRefused) {
  TLogRecorder log;
  TCommand* command = new TOversizedCommand();
  EXPECT_EQ(command, nullptr);
  EXPECT_EQ(gCommandsAlive, 0);
  EXPECT_FALSE(Communicator().PostCommand(kThreadRoleAudio, command));
  EXPECT_EQ(Communicator().RefusedPostCount(), 1);
  const TLogRecorder::TEntries expected = {
      {u"Threads", u"A command could not be allocated and was not posted."}};
  EXPECT_EQ(log.Recorded(), expected);
}

TEST(CommandMemoryWithoutPoolsTest, CommandsComeFromTheFrameworkAllocator) {
  ASSERT_EQ(TCommandPoolGlobals::Instance(), nullptr);
  TPtr<TCommand> command(new TCountedCommand());
  ASSERT_NE(command.Get(), nullptr);
  EXPECT_EQ(TCommandPoolAllocator::OwnerOf(command.Get()), nullptr);
  EXPECT_EQ(TCommandPoolAllocator::PayloadSizeOf(command.Get()), (sizeof(TCountedCommand) + 15) / 16 * 16);
  EXPECT_EQ(PoolAddress(command.Get()) % 16, 0u);
  command.Reset();
  EXPECT_EQ(gCommandsAlive, 0);
}

// --- the audio thread with its pool used up ------------------------------------------------

int gProbesRun = 0;

class TProbeCommand : public TCommand {
public:
  void Execute() override { ++gProbesRun; }
  int64_t mPayload[2] = {};
};

TEST_F(CommandMemoryTest, TheAudioThreadWithItsPoolUsedUpAllocatesNothingAndCountsEveryRefusal) {
  constexpr int kPosts = 10000;
  gProbesRun = 0;
  TLogRecorder log;
  std::vector<TPtr<TCommand>> ballast;
  int posted = 0;
  int refused = 0;
  int64_t allocations = -1;
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    TCommandPoolAllocator& pool = Pools().AudioPool();
    const std::size_t slots = pool.UnclaimedBlockCount() * SlotsPerBlock(pool, sizeof(TProbeCommand));
    ballast.reserve(slots);
    for (std::size_t i = 0; i < slots; ++i) {
      ballast.emplace_back(new TProbeCommand());
    }
    ASSERT_EQ(pool.UnclaimedBlockCount(), 0u);

    AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    for (int i = 0; i < kPosts; ++i) {
      if (Communicator().PostCommand(kThreadRoleGui, new TProbeCommand())) {
        ++posted;
      } else {
        ++refused;
      }
    }
    allocations = AllocationTrap::RealtimeAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(posted, TCommandPoolAllocator::kReserveBlockCount *
                        static_cast<int>(SlotsPerBlock(Pools().AudioPool(), sizeof(TProbeCommand))));
  EXPECT_EQ(posted + refused, kPosts);
  EXPECT_EQ(Communicator().RefusedPostCount(), refused);
  EXPECT_EQ(Pools().AudioPool().ReserveBlockCount(), 0u);
  EXPECT_TRUE(Pools().AudioPool().IsRefillRequested());
  EXPECT_TRUE(log.Recorded().empty());  // nothing written on the audio thread

  // The GUI thread runs what arrived and the refill, and writes the refusals to the log.
  Communicator().ProcessCommands();
  EXPECT_EQ(gProbesRun, posted);
  EXPECT_EQ(Pools().RefillCount(), 1);
  EXPECT_EQ(Pools().AudioPool().ReserveBlockCount(),
            static_cast<std::size_t>(TCommandPoolAllocator::kReserveBlockCount));
  EXPECT_FALSE(Pools().AudioPool().IsRefillRequested());
  const std::string text =
      std::to_string(refused) + " commands of the audio threads could not be allocated and were not posted.";
  const TLogRecorder::TEntries expected = {{u"Threads", std::u16string(text.begin(), text.end())}};
  EXPECT_EQ(log.Recorded(), expected);

  // With the reserve back, the audio thread's posts arrive again.
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_TRUE(Communicator().PostCommand(kThreadRoleGui, new TProbeCommand()));
  }
  Communicator().ProcessCommands();
  EXPECT_EQ(gProbesRun, posted + 1);
}

// A batch of functions from the audio thread, packed where its pool has room; where the pool
// runs out within it, the functions that found memory are posted, in their order, and the rest
// are refusals. Either way without an allocation.
TEST_F(CommandMemoryTest, ABatchOfFunctionsFromTheAudioThreadPostsWhatFitsInOrderWithoutAnAllocation) {
  struct TCase {
    const char* mLabel;
    int mFunctions;
    int mFitting;  // -1: the pool has room for all
  };
  // The used-up pool first, while no large slot is free.
  const TCase cases[] = {{"used up within the batch", TThreadCommunicator::kPostFunctionsRun + 7, 5},
                         {"room", 2 * TInvokeFunctionsCommand::kCapacity + 1, -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mLabel);
    std::vector<int> order;
    std::vector<std::function<void()>> functions;
    for (int i = 0; i < c.mFunctions; ++i) {
      functions.emplace_back([&order, i] { order.push_back(i); });
    }
    std::vector<TPtr<TCommand>> ballast;
    const int64_t refusedBefore = Communicator().RefusedPostCount();
    bool allPosted = c.mFitting >= 0;
    int64_t allocations = -1;
    {
      TScopedThreadRole audio(kThreadRoleAudio);
      TCommandPoolAllocator& pool = Pools().AudioPool();
      if (c.mFitting >= 0) {
        const std::size_t perBlock = SlotsPerBlock(pool, sizeof(TInvokeFunctionCommand));
        const std::size_t slots =
            (pool.UnclaimedBlockCount() + TCommandPoolAllocator::kReserveBlockCount) * perBlock - c.mFitting;
        for (std::size_t i = 0; i < slots; ++i) {
          ballast.emplace_back(new TInvokeFunctionCommand([] {}));
        }
      }
      AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::RealtimeAllocationCount();
      allPosted = Communicator().PostFunctions(kThreadRoleGui, functions.data(), c.mFunctions);
      allocations = AllocationTrap::RealtimeAllocationCount() - before;
    }
    std::vector<int> expected(c.mFitting >= 0 ? c.mFitting : c.mFunctions);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(allPosted, c.mFitting < 0);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(Communicator().RefusedPostCount() - refusedBefore,
              c.mFunctions - static_cast<int64_t>(expected.size()));
    ballast.clear();
    Communicator().ProcessCommands();
    EXPECT_EQ(order, expected);
  }
}

// Objects that the audio thread lets go last while its pool is used up: no command can take
// their ends to the GUI role, yet none ends on the audio thread, which neither allocates nor
// frees for them. The GUI role's next drain ends every one that the parking table held; the
// one beyond it stays alive, counted as a refusal.
TEST_F(CommandMemoryTest, ObjectsTheAudioThreadLetsGoWithItsPoolUsedUpEndOnTheGuiThread) {
  struct TEnds {
    int mOnGui = 0;
    int mElsewhere = 0;
    void Count() { ++(CurrentThreadRole() == kThreadRoleGui ? mOnGui : mElsewhere); }
  };
  class TGuiBound : public TReferenceCountable {
  public:
    TGuiBound(TEnds& detached, TEnds& deleted) : mDetached(detached), mDeleted(deleted) {}
    ~TGuiBound() override { mDeleted.Count(); }
    bool MayBeDeletedNow() override {
      mDetached.Count();
      return true;
    }

  private:
    TEnds& mDetached;
    TEnds& mDeleted;
  };
  constexpr int kObjects = TThreadCommunicator::kParkedEndCapacity + 1;
  TEnds detached;
  TEnds deleted;
  std::vector<TPtr<TGuiBound>> objects;
  for (int i = 0; i < kObjects; ++i) {
    objects.emplace_back(new TGuiBound(detached, deleted));
  }
  TGuiBound* kept = objects.back().Get();
  std::vector<TPtr<TCommand>> ballast = UseUpTheAudioCommandPool();
  int64_t allocations = -1;
  int64_t frees = -1;
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t allocationsBefore = AllocationTrap::RealtimeAllocationCount();
    const int64_t freesBefore = AllocationTrap::ThreadFreeCount();
    for (TPtr<TGuiBound>& object : objects) {
      object.Reset();
    }
    allocations = AllocationTrap::RealtimeAllocationCount() - allocationsBefore;
    frees = AllocationTrap::ThreadFreeCount() - freesBefore;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(frees, 0);
  EXPECT_EQ(detached.mElsewhere + deleted.mElsewhere, 0);
  EXPECT_EQ(Communicator().RefusedPostCount(), 1);

  Communicator().ProcessCommands();
  EXPECT_EQ(detached.mOnGui, TThreadCommunicator::kParkedEndCapacity);
  EXPECT_EQ(deleted.mOnGui, TThreadCommunicator::kParkedEndCapacity);
  EXPECT_EQ(detached.mElsewhere + deleted.mElsewhere, 0);
  // The pool's refill came with the same drain: ends travel as commands again.
  EXPECT_EQ(Pools().RefillCount(), 1);
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    TPtr<TGuiBound>(new TGuiBound(detached, deleted)).Reset();
  }
  Communicator().ProcessCommands();
  EXPECT_EQ(deleted.mOnGui, TThreadCommunicator::kParkedEndCapacity + 1);
  EXPECT_EQ(Communicator().RefusedPostCount(), 1);
  ballast.clear();
  delete kept;
}

// A host that renders faster than real time: between two drains of the GUI role the audio
// thread posts more commands each round, up to four times what its pool made in advance holds.
// The refills that the drains run grow the pool ahead of the demand: nothing is refused.
TEST_F(CommandMemoryTest, TheAudioPoolGrowsAheadOfADemandThatRisesBetweenDrains) {
  gProbesRun = 0;
  TCommandPoolAllocator& pool = Pools().AudioPool();
  const std::size_t initialSlots = pool.UnclaimedBlockCount() * SlotsPerBlock(pool, sizeof(TProbeCommand));
  int posted = 0;
  int64_t allocations = 0;
  for (std::size_t demand = initialSlots / 2; demand <= 4 * initialSlots; demand += demand / 2) {
    {
      TScopedThreadRole audio(kThreadRoleAudio);
      AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::RealtimeAllocationCount();
      for (std::size_t i = 0; i < demand; ++i) {
        posted += Communicator().PostCommand(kThreadRoleGui, new TProbeCommand()) ? 1 : 0;
      }
      allocations += AllocationTrap::RealtimeAllocationCount() - before;
    }
    Communicator().ProcessCommands();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(Communicator().RefusedPostCount(), 0);
  EXPECT_EQ(gProbesRun, posted);
  EXPECT_GT(Pools().RefillCount(), 0);
  EXPECT_GE(pool.UnclaimedTargetCount() * SlotsPerBlock(pool, sizeof(TProbeCommand)), 4 * initialSlots);
}

// Growth has a ceiling: refills stop adding blocks at the most a pool keeps unclaimed.
TEST(CommandPoolAllocatorTest, RefillsGrowTheUnclaimedStockUpToItsMaximum) {
  TPtr<TCommandPoolAllocator> pool(
      new TCommandPoolAllocator(TCommandPoolAllocator::kOneAllocatingThread, 4 * TCommandPoolAllocator::BlockSizeOfThisProcess()));
  EXPECT_EQ(pool->UnclaimedTargetCount(), 4u);
  const std::size_t maximum = TCommandPoolAllocator::kMaximumUnclaimedBytes / pool->BlockSize();
  for (int refill = 0; refill < 20; ++refill) {
    pool->RefillReserve();
  }
  EXPECT_EQ(pool->UnclaimedTargetCount(), maximum);
  EXPECT_EQ(pool->UnclaimedBlockCount(), maximum);
}

}  // namespace
