#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"

#include "base/core/LogEntry.h"
#include "base/core/Memory.h"
#include "base/core/Ptr.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>

// Travels twice: on the GUI role it allocates the lines and makes room for them in the pool's
// list, on the Audio role it appends them. A refill that runs out of memory on the GUI role
// still travels on with the lines it got, so that the pool clears its pending flag and can ask
// again later.
class TVACombFilterDelayLineAllocator::TBlockAllocRequestCommand : public TCommand {
public:
  explicit TBlockAllocRequestCommand(TVACombFilterDelayLineAllocator* pool) : mPoolReference(pool), mPool(pool) {}
  // Lines that never reached the pool (a command discarded on the way) are freed.
  ~TBlockAllocRequestCommand() override {
    for (int i = 0; i < mNewLineCount; ++i) {
      FreeBlock(mNewLines[i]);
    }
  }

  void Execute() override {
    if (mStage == EStage::kAllocate) {
      AllocateOnGuiRole();
    } else {
      AppendOnAudioRole();
    }
  }

private:
  enum class EStage { kAllocate, kAppend };

  void AllocateOnGuiRole() {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
    try {
      while (mNewLineCount < kRefillLineCount) {
        mNewLines[mNewLineCount] = AllocateBlock(0);
        ++mNewLineCount;
      }
      mPool->MakeRoomForLines(mNewLineCount);
    } catch (const TOutOfMemoryException&) {
      // What was got goes on to the pool; the Audio role grows the list itself if it must.
    }
    mStage = EStage::kAppend;
    TThreadCommunicator::Instance()->PostCommand(kThreadRoleAudio, this);
  }

  void AppendOnAudioRole() {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
    mPool->mRefillPending.fetch_sub(1, std::memory_order_acq_rel);
    const int count = mNewLineCount;
    mPool->AppendLines(mNewLines, count);
    // The pool owns them now.
    mNewLineCount = 0;
  }

  TPtr<TVACombFilterDelayLineAllocator> mPoolReference;
  TVACombFilterDelayLineAllocator* mPool;
  EStage mStage = EStage::kAllocate;
  float* mNewLines[kRefillLineCount] = {};
  int mNewLineCount = 0;
};

TVACombFilterDelayLineAllocator* TVACombFilterDelayLineAllocator::Register() {
  // A second start-up in the same instance context replaces the pool; combs that hold lines of
  // the old one keep it alive until they are gone.
  if (Instance()) {
    DestroyInstance();
  }
  return CreateInstance();
}

TVACombFilterDelayLineAllocator::TVACombFilterDelayLineAllocator() {
  try {
    mDelayLines.reserve(kReservedListEntries);
    for (int i = 0; i < kInitialLineCount; ++i) {
      float* line = AllocateBlock(0);
      mDelayLines.push_back(line);
    }
  } catch (...) {
    for (float* line : mDelayLines) {
      FreeBlock(line);
    }
    throw;
  }
}

TVACombFilterDelayLineAllocator::~TVACombFilterDelayLineAllocator() {
  for (float* line : mDelayLines) {
    FreeBlock(line);
  }
}

float* TVACombFilterDelayLineAllocator::AllocateBlock(uint32_t inUse) {
  void* block = AllocateMemory(kBlockBytes);
  float* line = reinterpret_cast<float*>(static_cast<char*>(block) + sizeof(uint32_t));
  InUseWord(line) = inUse;
  return line;
}

void TVACombFilterDelayLineAllocator::FreeBlock(float* line) {
  if (line) {
    FreeMemory(reinterpret_cast<char*>(line) - sizeof(uint32_t));
  }
}

float* TVACombFilterDelayLineAllocator::AllocDelayLine() {
  float* line = nullptr;
  std::size_t freeLines = 0;
  {
    TSpinLockGuard guard(&mLock);
    for (float* candidate : mDelayLines) {
      if (InUseWord(candidate) == 0) {
        InUseWord(candidate) = 1;
        mNumLinesInUse.fetch_add(1, std::memory_order_acq_rel);
        line = candidate;
        break;
      }
    }
    freeLines = mDelayLines.size() - static_cast<std::size_t>(NumLinesInUse());
  }
  if (!line) {
    // Logging and allocating happen outside the lock, so that no other thread spins meanwhile.
    WriteLogEntry(TString("VAFilters"), TString("Running out of preallocated delay-lines. Doing a forced emergency alloc..."));
    line = AllocateBlock(1);
    try {
      TSpinLockGuard guard(&mLock);
      GrowForAppend(mDelayLines, mDelayLines.size() + 1);
      mDelayLines.push_back(line);
      mNumLinesInUse.fetch_add(1, std::memory_order_acq_rel);
      freeLines = mDelayLines.size() - static_cast<std::size_t>(NumLinesInUse());
    } catch (...) {
      FreeBlock(line);
      throw;
    }
  }
  if (freeLines < static_cast<std::size_t>(kRefillLineCount)) {
    RequestRefill();
  }
  return line;
}

void TVACombFilterDelayLineAllocator::FreeDelayLine(float* line) {
  if (!line) {
    return;
  }
  TSpinLockGuard guard(&mLock);
  InUseWord(line) = 0;
  mNumLinesInUse.fetch_sub(1, std::memory_order_acq_rel);
}

void TVACombFilterDelayLineAllocator::RequestRefill() {
  int32_t idle = 0;
  if (!mRefillPending.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
    return;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Command memory comes from the posting role's pool; null when there is none to be had.
  TCommand* command = communicator ? new TBlockAllocRequestCommand(this) : nullptr;
  if (!command) {
    mRefillPending.store(0, std::memory_order_release);
    return;
  }
  communicator->PostCommand(kThreadRoleGui, command);
}

int32_t TVACombFilterDelayLineAllocator::NumLines() {
  TSpinLockGuard guard(&mLock);
  return static_cast<int32_t>(mDelayLines.size());
}

void TVACombFilterDelayLineAllocator::GrowForAppend(TDelayLineList& list, std::size_t needed) {
  if (needed > list.capacity()) {
    list.reserve(std::max(needed, list.capacity() + list.capacity() / 2));
  }
}

void TVACombFilterDelayLineAllocator::AppendLines(float* const* lines, int count) {
  TSpinLockGuard guard(&mLock);
  GrowForAppend(mDelayLines, mDelayLines.size() + static_cast<std::size_t>(count));
  mDelayLines.insert(mDelayLines.end(), lines, lines + count);
}

void TVACombFilterDelayLineAllocator::MakeRoomForLines(int count) {
  std::size_t needed = 0;
  std::size_t capacity = 0;
  {
    TSpinLockGuard guard(&mLock);
    needed = mDelayLines.size() + static_cast<std::size_t>(count);
    capacity = mDelayLines.capacity();
  }
  if (needed <= capacity) {
    return;
  }
  TDelayLineList grown;
  grown.reserve(std::max(needed, capacity + capacity / 2));
  {
    TSpinLockGuard guard(&mLock);
    const std::size_t size = mDelayLines.size();
    // Emergency lines appended meanwhile may have made room (or taken it) again.
    if (size + static_cast<std::size_t>(count) > mDelayLines.capacity() &&
        size + static_cast<std::size_t>(count) <= grown.capacity()) {
      grown.assign(mDelayLines.begin(), mDelayLines.end());
      mDelayLines.swap(grown);
    }
  }
  // `grown` now holds the old storage and frees it here, on the GUI role.
}
