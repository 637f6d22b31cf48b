/*
 * Hands out note columns in whole blocks and keeps enough free blocks in stock. TakeColumns marks
 * the first free block as taken and, when few are left, posts a refill command that travels from
 * the GUI role to the Audio role and back. ReturnColumns silences the columns and frees their
 * block again. The block list is changed on the Audio role once the pool is built, while atomic
 * counters let the GUI role read its size and room.
 */
#include "player/engine/PlayerNoteColumnPool.h"

#include "base/threads/Command.h"
#include "base/log/LogEntry.h"
#include "base/text/String.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerNoteColumn.h"

#include <algorithm>
#include <cstddef>
#include <new>

// The columns are constructed by hand in raw, aligned bytes. mInUse is 0 while the block is free
// and 1 while it is handed out.
struct TPlayerNoteColumnPool::TBlock {
  std::atomic<uint32_t> mInUse{0};
  alignas(TPlayerNoteColumn) unsigned char mStorage[sizeof(TPlayerNoteColumn) * kColumnsPerBlock];
};

namespace {

constexpr const char16_t* kEmergencyColumnsText = u"Running out of preallocated columns. Doing a forced emergency alloc...";

}  // namespace

// The refill: twelve blocks made on the GUI role (with a larger block list when the pool's runs
// short of room), appended on the Audio role, and the list it replaced freed on the GUI role.
class TPlayerNoteColumnPool::TBlockAllocRequestCommand : public TCommand {
public:
  explicit TBlockAllocRequestCommand(TPlayerNoteColumnPool* pool) : mpPool(pool) {}
  // Frees just the blocks that did not reach the pool. The pointers in mList are copies of the
  // pool's own, so they are not freed here.
  ~TBlockAllocRequestCommand() override {
    for (TBlock* block : mBlocks) {
      FreeBlock(block);
    }
  }

  void Execute() override {
    TPlayerNoteColumnPool& pool = *mpPool;
    if (mPhase == kAllocate) {
      mBlocks.reserve(kRefillBlocks);
      for (int block = 0; block < kRefillBlocks; ++block) {
        mBlocks.push_back(MakeBlock());
      }
      const int count = pool.BlockCount();
      const int room = pool.BlockRoom();
      // Plans for two refills, since emergency blocks may be appended before this command reaches
      // the Audio role. With room 40 and count 20, the 20 free places are fewer than 24, so the
      // new list reserves max(60, 68) = 68.
      if (room - count < 2 * kRefillBlocks) {
        mList.reserve(static_cast<std::size_t>(std::max(room + room / 2, count + 4 * kRefillBlocks)));
      }
      // Set before posting, because the other thread may run the command as soon as it is queued.
      mPhase = kAppend;
      if (!Post(kThreadRoleAudio)) {
        // The blocks die with the command; the pool may ask again.
        pool.mPendingRefills.fetch_sub(1, std::memory_order_acq_rel);
      }
      return;
    }
    if (mPhase == kAppend) {
      std::vector<TBlock*>& blocks = pool.mBlocks;
      // Checked again with the real sizes, as the counts seen on the GUI role may be out of date.
      // The new list already has the capacity, so copying into it and swapping allocates nothing.
      if (blocks.capacity() - blocks.size() < mBlocks.size() && mList.capacity() >= blocks.size() + mBlocks.size()) {
        mList.assign(blocks.begin(), blocks.end());
        blocks.swap(mList);
      }
      for (TBlock* block : mBlocks) {
        pool.AppendBlock(block);
      }
      // The pool owns the blocks from here on; left in this list, they would be freed with the
      // command while voices use them.
      mBlocks.clear();
      // The next refill may be requested only now that the new blocks are counted.
      pool.mPendingRefills.fetch_sub(1, std::memory_order_acq_rel);
      // Also true when a list was reserved but the swap turned out to be unnecessary.
      if (mList.capacity() > 0) {
        // The replaced list is freed where allocating is allowed.
        mPhase = kRelease;
        if (!Post(kThreadRoleGui)) {
          mList.clear();
        }
      }
      return;
    }
    mList.clear();
    mList.shrink_to_fit();
  }

private:
  enum TPhase { kAllocate, kAppend, kRelease };

  // Queues this same object again, so the blocks and the list travel with it. False when there is
  // no communicator or the post is refused.
  bool Post(EThreadRole role) {
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    return communicator && communicator->PostCommand(role, this);
  }

  TPtr<TPlayerNoteColumnPool> mpPool;
  TPhase mPhase = kAllocate;
  std::vector<TBlock*> mBlocks;
  // A larger block list for the pool, or the one it replaced.
  std::vector<TBlock*> mList;
};

// Eight blocks for an instrument with phrases and one more for one with MIDI output routing, but
// at least kInitialBlocks. One instrument with phrases gives 8, raised to 12; two with phrases,
// one of them routed, give 17.
int TPlayerNoteColumnPool::InitialBlockCount(const TPlayerSong& song) {
  int blocks = 0;
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    const TPlayerInstrument& instrument = *song.Instrument(index);
    if (instrument.PhraseGenerator().PhraseCount() > 0) {
      blocks += 8;
    }
    if (instrument.Document().PluginGenerator().mMidiOutputRoutingIndex.Value() != -1) {
      blocks += 1;
    }
  }
  return std::max(kInitialBlocks, blocks);
}

TPlayerNoteColumnPool::TPlayerNoteColumnPool(TPlayerSong* song) : mpSong(song) {
  const int blocks = song ? InitialBlockCount(*song) : kInitialBlocks;
  mBlocks.reserve(static_cast<std::size_t>(kRoomFactor * blocks));
  // Takes the capacity rather than the requested figure, because reserve may provide more.
  mBlockRoom.store(static_cast<int32_t>(mBlocks.capacity()), std::memory_order_release);
  for (int block = 0; block < blocks; ++block) {
    AppendBlock(MakeBlock());
  }
}

// Frees taken blocks too, so columns must not be used once the pool is gone.
TPlayerNoteColumnPool::~TPlayerNoteColumnPool() {
  for (TBlock* block : mBlocks) {
    FreeBlock(block);
  }
}

// The columns are built with their block and live as long as it does: building a column
// allocates, so the Audio role only hands them out and takes them back.
TPlayerNoteColumnPool::TBlock* TPlayerNoteColumnPool::MakeBlock() {
  auto* block = new TBlock();
  TPlayerNoteColumn* columns = Columns(block);
  for (int column = 0; column < kColumnsPerBlock; ++column) {
    new (&columns[column]) TPlayerNoteColumn();
  }
  return block;
}

// The columns were placed in raw bytes, so deleting the block would not run their destructors.
void TPlayerNoteColumnPool::FreeBlock(TBlock* block) {
  TPlayerNoteColumn* columns = Columns(block);
  for (int column = 0; column < kColumnsPerBlock; ++column) {
    columns[column].~TPlayerNoteColumn();
  }
  delete block;
}

TPlayerNoteColumn* TPlayerNoteColumnPool::Columns(TBlock* block) {
  return std::launder(reinterpret_cast<TPlayerNoteColumn*>(block->mStorage));
}

// Publishes size and capacity after each change, so that other threads need not touch the vector
// itself.
void TPlayerNoteColumnPool::AppendBlock(TBlock* block) {
  mBlocks.push_back(block);
  mBlockCount.store(static_cast<int32_t>(mBlocks.size()), std::memory_order_release);
  mBlockRoom.store(static_cast<int32_t>(mBlocks.capacity()), std::memory_order_release);
}

TPlayerNoteColumn* TPlayerNoteColumnPool::TakeColumns() {
  TBlock* taken = nullptr;
  for (TBlock* block : mBlocks) {
    if (block->mInUse.load(std::memory_order_acquire) == 0) {
      taken = block;
      break;
    }
  }
  if (!taken) {
    WriteLogEntry(TString(u"Player"), TString(kEmergencyColumnsText));
    taken = MakeBlock();
    // An emergency block stays in the pool and is reused like the others.
    AppendBlock(taken);
  }
  // The test above and this store are separate steps, so two threads must not take columns at the
  // same time.
  taken->mInUse.store(1, std::memory_order_release);
  mBlocksInUse.fetch_add(1, std::memory_order_acq_rel);
  RequestRefillWhenLow();
  return Columns(taken);
}

// Expects the pointer TakeColumns returned, not one to a later column: the block's address is
// found by stepping back from the start of its storage.
void TPlayerNoteColumnPool::ReturnColumns(TPlayerNoteColumn* first) {
  if (!first) {
    return;
  }
  auto* block = reinterpret_cast<TBlock*>(reinterpret_cast<unsigned char*>(first) - offsetof(TBlock, mStorage));
  // Back silent and without commands for the next owner.
  for (int column = 0; column < kColumnsPerBlock; ++column) {
    first[column].KillAll();
  }
  // Released last, so whoever takes the block next sees columns that are already silenced.
  block->mInUse.store(0, std::memory_order_release);
  mBlocksInUse.fetch_sub(1, std::memory_order_acq_rel);
}

void TPlayerNoteColumnPool::RequestRefillWhenLow() {
  // With refills of twelve, a pool of 12 blocks asks on its first take, as 11 remain; a pool of 24
  // asks when the thirteenth is in use.
  if (BlockCount() - BlocksInUse() >= kRefillBlocks) {
    return;
  }
  int32_t expected = 0;
  // Lets one refill run at a time; further calls leave until the counter is back at 0.
  if (!mPendingRefills.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    return;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  TCommand* refill = communicator ? new TBlockAllocRequestCommand(this) : nullptr;
  // A request that could not be queued gives up its claim, so a later take can try again.
  if (!refill || !communicator->PostCommand(kThreadRoleGui, refill)) {
    mPendingRefills.fetch_sub(1, std::memory_order_acq_rel);
  }
}
