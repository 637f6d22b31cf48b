#pragma once

// TPlayerBlockPool<TBlock>: the stock shared by the pools that hand out preallocated blocks on
// the audio thread (the note column pool's blocks of twelve columns, the phrase script
// processor pool's one processor per block). A block starts with an atomic in-use word (0
// free, 1 taken); what follows is the pool's payload.
//
// The block list keeps kRoomFactor times its first room. Taking walks the list for the first
// free block; without one the audio thread makes one at once, logging the pool's emergency
// text under "Player". As soon as fewer than kRefillBlocks blocks are free, one refill is asked
// of the GUI role: its GUI half makes kRefillBlocks blocks (and a larger list when the pool's
// spare room runs short), its Audio half appends them without allocating (swapping the larger
// list in), and the replaced list goes back to the GUI role to be freed. A refill holds a
// counted reference to the pool, so the pool outlives every refill in flight; a refill that
// cannot reach its next role drops its blocks and lets the pool ask again.
//
// The derived pool makes and frees its blocks (MakeBlock, FreeBlock: allocation is allowed
// there) and frees the blocks it still holds in its own destructor (FreeAllBlocks).
//
// Threads: takes and appends on the audio thread; the counts are atomic for the GUI half of a
// refill and for the queries of other threads; gives back (GiveBackBlock) from any thread.

#include "base/core/LogEntry.h"
#include "base/text/String.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "dsp/audio/AudioObject.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The phases a pool refill runs through: made on the GUI role, appended on the Audio role, and
// (when the Audio half swapped in a larger list) the replaced list freed on the GUI role.
class TPlayerPoolRefillCommand : public TCommand {
protected:
  enum TPhase { kMake, kAppend, kRelease };

  bool Post(EThreadRole role) {
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    return communicator && communicator->PostCommand(role, this);
  }
  // After the Audio half: a replaced list goes back to the GUI role (or, without one to reach,
  // is emptied here without giving its storage up).
  template <class TList>
  void SendReplacedList(TList& list) {
    if (list.capacity() > 0) {
      mPhase = kRelease;
      if (!Post(kThreadRoleGui)) {
        list.clear();
      }
    }
  }
  template <class TList>
  static void FreeList(TList& list) {
    list.clear();
    list.shrink_to_fit();
  }

  TPhase mPhase = kMake;
};

template <class TBlock>
class TPlayerBlockPool : public TAudioObject {
public:
  static constexpr int kRefillBlocks = 12;
  static constexpr int kRoomFactor = 16;

  int BlockCount() const { return mBlockCount.load(std::memory_order_acquire); }
  int BlocksInUse() const { return mBlocksInUse.load(std::memory_order_acquire); }
  int FreeBlockCount() const { return BlockCount() - BlocksInUse(); }
  int PendingRefills() const { return mPendingRefills.load(std::memory_order_acquire); }
  int BlockRoom() const { return mBlockRoom.load(std::memory_order_acquire); }

protected:
  class TBlockAllocRequestCommand;

  TPlayerBlockPool(int initialBlocks, const char16_t* emergencyText) : mpEmergencyText(emergencyText) {
    mBlocks.reserve(static_cast<std::size_t>(kRoomFactor * std::max(initialBlocks, 1)));
    mBlockRoom.store(static_cast<int32_t>(mBlocks.capacity()), std::memory_order_release);
  }

  virtual TBlock* MakeBlock() = 0;
  virtual void FreeBlock(TBlock* block) = 0;

  // Constructors fill the first stock with this.
  void AppendBlock(TBlock* block) {
    mBlocks.push_back(block);
    mBlockCount.store(static_cast<int32_t>(mBlocks.size()), std::memory_order_release);
    mBlockRoom.store(static_cast<int32_t>(mBlocks.capacity()), std::memory_order_release);
  }

  // Audio thread: the first free block, flagged in use and counted (an emergency block when
  // none is free); asks for a refill when the stock runs low.
  TBlock* TakeBlock() {
    TBlock* taken = nullptr;
    for (TBlock* block : mBlocks) {
      if (block->mInUse.load(std::memory_order_acquire) == 0) {
        taken = block;
        break;
      }
    }
    if (!taken) {
      WriteLogEntry(TString(u"Player"), TString(mpEmergencyText));
      taken = MakeBlock();
      AppendBlock(taken);
    }
    taken->mInUse.store(1, std::memory_order_release);
    mBlocksInUse.fetch_add(1, std::memory_order_acq_rel);
    RequestRefillWhenLow();
    return taken;
  }

  // Any thread: the block is free again (its payload already given back).
  void GiveBackBlock(TBlock* block) {
    block->mInUse.store(0, std::memory_order_release);
    mBlocksInUse.fetch_sub(1, std::memory_order_acq_rel);
  }

  void FreeAllBlocks() {
    for (TBlock* block : mBlocks) {
      FreeBlock(block);
    }
    mBlocks.clear();
    mBlockCount.store(0, std::memory_order_release);
  }

  const std::vector<TBlock*>& Blocks() const { return mBlocks; }

private:
  void RequestRefillWhenLow() {
    if (FreeBlockCount() >= kRefillBlocks) {
      return;
    }
    int32_t expected = 0;
    if (!mPendingRefills.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      return;
    }
    // Commands come from the role's command pool, not from the heap.
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    TCommand* refill = communicator ? new TBlockAllocRequestCommand(this) : nullptr;
    if (!refill || !communicator->PostCommand(kThreadRoleGui, refill)) {
      mPendingRefills.fetch_sub(1, std::memory_order_acq_rel);
    }
  }

  const char16_t* mpEmergencyText;
  std::vector<TBlock*> mBlocks;
  std::atomic<int32_t> mBlockCount{0};
  std::atomic<int32_t> mBlockRoom{0};
  std::atomic<int32_t> mBlocksInUse{0};
  std::atomic<int32_t> mPendingRefills{0};
};

template <class TBlock>
class TPlayerBlockPool<TBlock>::TBlockAllocRequestCommand : public TPlayerPoolRefillCommand {
public:
  explicit TBlockAllocRequestCommand(TPlayerBlockPool* pool) : mpPool(pool) {}
  ~TBlockAllocRequestCommand() override {
    for (TBlock* block : mBlocks) {
      mpPool->FreeBlock(block);
    }
  }

  void Execute() override {
    TPlayerBlockPool& pool = *mpPool;
    if (mPhase == kMake) {
      mBlocks.reserve(kRefillBlocks);
      for (int block = 0; block < kRefillBlocks; ++block) {
        mBlocks.push_back(pool.MakeBlock());
      }
      const int count = pool.BlockCount();
      const int room = pool.BlockRoom();
      if (room - count < 2 * kRefillBlocks) {
        mList.reserve(static_cast<std::size_t>(std::max(room + room / 2, count + 4 * kRefillBlocks)));
      }
      mPhase = kAppend;
      if (!Post(kThreadRoleAudio)) {
        // The blocks die with the command; the pool may ask again.
        pool.mPendingRefills.fetch_sub(1, std::memory_order_acq_rel);
      }
      return;
    }
    if (mPhase == kAppend) {
      std::vector<TBlock*>& blocks = pool.mBlocks;
      if (blocks.capacity() - blocks.size() < mBlocks.size() && mList.capacity() >= blocks.size() + mBlocks.size()) {
        mList.assign(blocks.begin(), blocks.end());
        blocks.swap(mList);
      }
      for (TBlock* block : mBlocks) {
        pool.AppendBlock(block);
      }
      mBlocks.clear();
      pool.mPendingRefills.fetch_sub(1, std::memory_order_acq_rel);
      SendReplacedList(mList);
      return;
    }
    FreeList(mList);
  }

private:
  TPtr<TPlayerBlockPool> mpPool;
  std::vector<TBlock*> mBlocks;
  // A larger block list for the pool, or the one it replaced.
  std::vector<TBlock*> mList;
};
