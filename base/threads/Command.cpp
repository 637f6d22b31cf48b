#include "base/threads/Command.h"

#include "base/threads/CommandPoolAllocator.h"
#include "base/threads/CommandPoolGlobals.h"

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

void TCommand::operator delete(void* memory) noexcept { TCommandPoolAllocator::Free(memory); }

void TDecRefCommand::Execute() {
  const TReferenceCountable* object = mObject;
  mObject = nullptr;
  if (object) {
    object->Release();
  }
}
