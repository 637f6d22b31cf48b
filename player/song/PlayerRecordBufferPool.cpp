/*
 * Keeps two rows of atomic pointers stocked with heap memory, where null means an empty slot. A
 * taker swaps a pointer out for null and owns it from then on; Fill swaps new memory in only where
 * it still finds null, so both may run at once without a lock. A low stock posts one refill
 * command, and the pending flag holds back further ones until it has run.
 */
#include "player/song/PlayerRecordBufferPool.h"

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/song/RecordManager.h"

#include <new>

using TRecordBuffer = TRecordManager::TRecordAudioBuffer;

class TPlayerRecordBufferPool::TRefillCommand : public TCommand {
public:
  explicit TRefillCommand(TPlayerRecordBufferPool* pool) : mpPool(pool) {}
  void Execute() override {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
    mpPool->Fill();
    // Cleared after the fill and whatever its result, so a refill that ran out of memory can be
    // asked for again. The command's TPtr keeps the pool alive until here.
    mpPool->mRefillPending.store(false, std::memory_order_release);
  }

private:
  TPtr<TPlayerRecordBufferPool> mpPool;
};

TPlayerRecordBufferPool::TPlayerRecordBufferPool() { Fill(); }

TPlayerRecordBufferPool::~TPlayerRecordBufferPool() {
  for (std::atomic<float*>& slot : mArrays) {
    delete[] slot.exchange(nullptr, std::memory_order_acq_rel);
  }
  for (std::atomic<void*>& slot : mBuffers) {
    if (void* memory = slot.exchange(nullptr, std::memory_order_acq_rel)) {
      // Raw memory with no object in it, so it goes back through the class's own operator delete,
      // the match of the operator new in Fill.
      TRecordBuffer::operator delete(memory);
    }
  }
}

template <class T>
T* TPlayerRecordBufferPool::Take(std::atomic<T*>* slots, int count) {
  for (int index = 0; index < count; ++index) {
    // The plain load skips empty slots cheaply; the exchange alone decides who gets the pointer.
    if (slots[index].load(std::memory_order_relaxed)) {
      if (T* taken = slots[index].exchange(nullptr, std::memory_order_acq_rel)) {
        return taken;
      }
    }
  }
  return nullptr;
}

template <class T>
int TPlayerRecordBufferPool::Count(const std::atomic<T*>* slots, int count) {
  int filled = 0;
  for (int index = 0; index < count; ++index) {
    filled += slots[index].load(std::memory_order_acquire) ? 1 : 0;
  }
  return filled;
}

int TPlayerRecordBufferPool::FreeArrays() const { return Count(mArrays, kArraySlots); }

int TPlayerRecordBufferPool::FreeBuffers() const { return Count(mBuffers, kBufferSlots); }

float* TPlayerRecordBufferPool::TakeArray(int frames) {
  // 4096 frames still fit; 4097 give null and leave the stock untouched.
  return frames <= kArrayFrames ? Take(mArrays, kArraySlots) : nullptr;
}

void* TPlayerRecordBufferPool::TakeBufferMemory() { return Take(mBuffers, kBufferSlots); }

void TPlayerRecordBufferPool::RequestRefillIfLow() {
  // Arrays count double because a stereo block uses two: 16 buffers with 32 arrays is enough, 16
  // with 31 asks for a refill.
  if (FreeBuffers() >= kRefillThreshold && FreeArrays() >= 2 * kRefillThreshold) {
    return;
  }
  if (mRefillPending.exchange(true, std::memory_order_acq_rel)) {
    return;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator || !communicator->PostCommand(kThreadRoleGui, new TRefillCommand(this))) {
    // Asked again at the next block.
    mRefillPending.store(false, std::memory_order_release);
  }
}

bool TPlayerRecordBufferPool::Fill() {
  bool complete = true;
  for (std::atomic<float*>& slot : mArrays) {
    if (!slot.load(std::memory_order_acquire)) {
      float* array = new (std::nothrow) float[kArrayFrames];
      float* expected = nullptr;
      if (!array) {
        // The slot was filled in the meantime, so the surplus array is freed here or it would
        // leak.
        complete = false;
      } else if (!slot.compare_exchange_strong(expected, array, std::memory_order_acq_rel)) {
        delete[] array;
      }
    }
  }
  for (std::atomic<void*>& slot : mBuffers) {
    if (!slot.load(std::memory_order_acquire)) {
      void* memory = nullptr;
      try {
        memory = TRecordBuffer::operator new(sizeof(TRecordBuffer));
      } catch (...) {
        complete = false;
        // A failed slot stays empty and the rest are still tried.
        continue;
      }
      void* expected = nullptr;
      if (!slot.compare_exchange_strong(expected, memory, std::memory_order_acq_rel)) {
        TRecordBuffer::operator delete(memory);
      }
    }
  }
  return complete;
}
