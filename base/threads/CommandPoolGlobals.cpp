#include "base/threads/CommandPoolGlobals.h"

#include "base/threads/Command.h"
#include "base/threads/SpinLock.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

// Restores its pool's reserve on the GUI thread.
class TCommandPoolGlobals::TRefillCommand : public TCommand {
public:
  TRefillCommand(TCommandPoolGlobals& globals, TCommandPoolAllocator& pool) : mGlobals(globals), mPool(pool) {}
  void Execute() override {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
    mPool.RefillReserve();
    mGlobals.mRefillCount.fetch_add(1, std::memory_order_acq_rel);
  }

private:
  TCommandPoolGlobals& mGlobals;
  TCommandPoolAllocator& mPool;
};

TCommandPoolGlobals::TCommandPoolGlobals()
    : mAudioPool(new TCommandPoolAllocator(TCommandPoolAllocator::kOneAllocatingThread, kAudioPoolPreallocatedBytes)) {
  const int processors = HardwareThreadCount();
  if (processors >= 2) {
    mSlavePools.reserve(static_cast<std::size_t>(processors));
    for (int i = 0; i < processors; ++i) {
      mSlavePools.emplace_back(
          new TCommandPoolAllocator(TCommandPoolAllocator::kOneAllocatingThread, kSlavePoolPreallocatedBytes));
    }
  }
  mSharedPool = new TCommandPoolAllocator();
  mRefills.reserve(mSlavePools.size() + 2);
  MakeRefill(*mAudioPool);
  for (TPtr<TCommandPoolAllocator>& pool : mSlavePools) {
    MakeRefill(*pool);
  }
  MakeRefill(*mSharedPool);
  mReady.store(true, std::memory_order_release);
}

TCommandPoolGlobals::~TCommandPoolGlobals() { mReady.store(false, std::memory_order_release); }

void TCommandPoolGlobals::MakeRefill(TCommandPoolAllocator& pool) {
  // Made while the pools are not ready yet: from the framework allocator.
  TCommand* refill = new TRefillCommand(*this, pool);
  mRefills.emplace_back(refill);
  pool.SetReserveUseHook(&PostRefill, refill);
}

void TCommandPoolGlobals::PostRefill(TCommandPoolAllocator&, void* refill) {
  // The pool asks once until the refill ran, so the command is never queued twice.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, static_cast<TCommand*>(refill));
  }
}

TCommandPoolAllocator& TCommandPoolGlobals::PoolOfCallingThread(bool& realTime) noexcept {
  realTime = false;
  if (TThreadManager* manager = TThreadManager::Instance()) {
    // The thread's place read once.
    int32_t role = kThreadRoleNone;
    int32_t slaveIndex = -1;
    manager->CurrentRoleAndSlave(role, slaveIndex);
    if (role == kThreadRoleAudio && slaveIndex == -1 && !IsRunningInPlace()) {
      realTime = true;
      return *mAudioPool;
    }
    if (role == kThreadRoleAudio && slaveIndex != -1) {
      realTime = true;
      const std::size_t index = static_cast<std::size_t>(slaveIndex);
      return index < mSlavePools.size() ? *mSlavePools[index] : *mSharedPool;
    }
  }
  // Every other thread, also one that runs the Audio role's commands in its place: the Audio
  // pool has the audio thread as its one allocating thread.
  return *mSharedPool;
}

void* TCommandPoolGlobals::Allocate(std::size_t byteCount) noexcept {
  bool realTime = false;
  TCommandPoolAllocator& pool = PoolOfCallingThread(realTime);
  return pool.Allocate(byteCount, realTime);
}

// ---- the commands' memory (Command.h), from the pools above

namespace {

// The pool of the calling thread's innermost TCommandAllocationScope; null outside one.
// Zero-initialised static TLS, nothing to destroy.
__attribute__((tls_model("initial-exec"))) thread_local TCommandPoolAllocator* tCommandScopePool = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool tCommandScopeRealTime = false;

}  // namespace

TCommandAllocationScope::TCommandAllocationScope() noexcept
    : mPreviousPool(tCommandScopePool), mPreviousRealTime(tCommandScopeRealTime) {
  TCommandPoolGlobals* pools = TCommandPoolGlobals::Instance();
  if (pools && pools->IsReady()) {
    tCommandScopePool = &pools->PoolOfCallingThread(tCommandScopeRealTime);
  } else {
    tCommandScopePool = nullptr;
  }
}

TCommandAllocationScope::~TCommandAllocationScope() {
  tCommandScopePool = mPreviousPool;
  tCommandScopeRealTime = mPreviousRealTime;
}

void* TCommand::operator new(std::size_t byteCount) noexcept {
  if (TCommandPoolAllocator* pool = tCommandScopePool) {
    return pool->Allocate(byteCount, tCommandScopeRealTime);
  }
  TCommandPoolGlobals* pools = TCommandPoolGlobals::Instance();
  if (pools && pools->IsReady()) {
    return pools->Allocate(byteCount);
  }
  // Before the instance's pools exist (and while they are built or destroyed) commands come
  // from the framework allocator, in the same chunk layout so that they are freed the same way.
  try {
    return TCommandPoolAllocator::AllocateFromHeap(byteCount);
  } catch (...) {
    return nullptr;
  }
}

int TCommand::AllocateRun(std::size_t byteCount, void** payloads, int count) noexcept {
  TCommandPoolAllocator* pool = tCommandScopePool;
  bool realTime = tCommandScopeRealTime;
  if (!pool) {
    TCommandPoolGlobals* pools = TCommandPoolGlobals::Instance();
    if (pools && pools->IsReady()) {
      pool = &pools->PoolOfCallingThread(realTime);
    }
  }
  if (pool) {
    return pool->AllocateRun(byteCount, realTime, payloads, count);
  }
  int made = 0;
  for (int i = 0; i < count; ++i) {
    payloads[i] = operator new(byteCount);
    made += payloads[i] ? 1 : 0;
  }
  return made;
}
