/*
 * Shares one preallocated pool among the Lua states of the formula evaluators. AddUser and
 * RemoveUser tie the pool's life and planned size to the user count, and FormulaLuaAllocator takes
 * blocks from it, adding a region when it runs dry. They work on one process-wide state object
 * under its lock, so an evaluator has to be counted in before its Lua state asks for memory and
 * counted out after that state has closed.
 */
#include "scripting/formula/FormulaMemoryPool.h"

#include "base/core/LogEntry.h"
#include "base/memory/PreallocatedMemoryPool.h"
#include "base/text/String.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <memory>
#include <mutex>

namespace {

// mLock guards the other fields. While mUsers is above zero mPool is set; mEmergencyGrowths is not
// reset when the pool goes.
struct TFormulaPoolState {
  std::mutex mLock;
  int mUsers = 0;
  std::unique_ptr<TPreallocatedMemoryPool> mPool;
  int mEmergencyGrowths = 0;
};

TFormulaPoolState& FormulaPoolState() {
  // Kept for the process: evaluators may die during static destruction.
  static TFormulaPoolState* const state = new TFormulaPoolState();
  return *state;
}

// FormulaLuaAllocator calls this with the pool's lock held. The lock is not recursive, so nothing
// on this path may take formula memory or ask the pool for its figures.
void LogFormulaEmergencyGrowth() {
  const auto log = [] {
    WriteLogEntry(TString(u"Formula"), TString(u"Running out of preallocated memory. Doing a forced emergency alloc..."));
  };
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator || CurrentThreadRole() == kThreadRoleGui || !communicator->PostFunction(kThreadRoleGui, log)) {
    log();
  }
}

}  // namespace

void TFormulaMemoryPool::AddUser() {
  TFormulaPoolState& state = FormulaPoolState();
  const std::lock_guard<std::mutex> lock(state.mLock);
  if (state.mUsers == 0) {
    state.mPool.reset();
    state.mPool = std::make_unique<TPreallocatedMemoryPool>(TPreallocatedMemoryPool::kFormulaDevicePoolName,
                                                            kRegionSize);
  } else {
    // With one user and one region, a second user wants 2 x 256 = 512 KiB and one region is added.
    // If an emergency growth has already brought the total to 512 KiB, none is.
    const std::size_t wanted = static_cast<std::size_t>(state.mUsers + 1) * kRegionSize;
    while (state.mPool->Total() < wanted) {
      state.mPool->AddPool(kRegionSize);
    }
  }
  // Counted last, so that a throw while making or growing the pool leaves the count as it was.
  ++state.mUsers;
}

void TFormulaMemoryPool::RemoveUser() {
  TFormulaPoolState& state = FormulaPoolState();
  // Declared outside the locked block, so the pool is destroyed after the lock is released and
  // other threads do not wait for it.
  std::unique_ptr<TPreallocatedMemoryPool> released;
  {
    const std::lock_guard<std::mutex> lock(state.mLock);
    if (--state.mUsers == 0) {
      released = std::move(state.mPool);
    }
  }
}

int TFormulaMemoryPool::UserCount() {
  TFormulaPoolState& state = FormulaPoolState();
  const std::lock_guard<std::mutex> lock(state.mLock);
  return state.mUsers;
}

bool TFormulaMemoryPool::Exists() {
  TFormulaPoolState& state = FormulaPoolState();
  const std::lock_guard<std::mutex> lock(state.mLock);
  return state.mPool != nullptr;
}

std::size_t TFormulaMemoryPool::ReservedBytes() {
  TFormulaPoolState& state = FormulaPoolState();
  const std::lock_guard<std::mutex> lock(state.mLock);
  return state.mPool ? state.mPool->Total() : 0;
}

std::size_t TFormulaMemoryPool::UsedBytes() {
  TFormulaPoolState& state = FormulaPoolState();
  const std::lock_guard<std::mutex> lock(state.mLock);
  return state.mPool ? state.mPool->Used() : 0;
}

int TFormulaMemoryPool::EmergencyGrowthCount() {
  TFormulaPoolState& state = FormulaPoolState();
  const std::lock_guard<std::mutex> lock(state.mLock);
  return state.mEmergencyGrowths;
}

void* FormulaLuaAllocator(void* /*userData*/, void* block, std::size_t oldSize, std::size_t newSize) {
  TFormulaPoolState& state = FormulaPoolState();
  const std::lock_guard<std::mutex> lock(state.mLock);
  TPreallocatedMemoryPool* pool = state.mPool.get();
  if (newSize == 0) {
    if (pool) {
      pool->Free(block);
    }
    return nullptr;
  }
  if (!pool) {
    return nullptr;
  }
  const bool resize = block && oldSize != 0;
  // Used again after the growth: it repeats the same request on the same block.
  const auto attempt = [&]() { return resize ? pool->Reallocate(block, newSize) : pool->Allocate(newSize); };
  if (void* result = attempt()) {
    return result;
  }
  const std::size_t region =
      TPreallocatedMemoryPool::EmergencyRegionSize(newSize, TFormulaMemoryPool::kRegionSize);
  // For one evaluator this is 16 x 256 KiB = 4 MiB: at 3.75 MiB a region of 256 KiB still fits
  // exactly, and the next is refused. The bound applies to the shared total, so one evaluator can
  // use up room that another's count brought in.
  const std::size_t bound = static_cast<std::size_t>(state.mUsers) * TFormulaMemoryPool::kRegionsPerEvaluatorBound *
                            TFormulaMemoryPool::kRegionSize;
  if (pool->Total() + region > bound) {
    // Lua raises its memory error; a failed resize leaves the block as it was.
    return nullptr;
  }
  LogFormulaEmergencyGrowth();
  // Lua calls this function and expects null for a failure, so an exception must not leave it.
  try {
    pool->AddPool(region);
  } catch (...) {
    return nullptr;
  }
  ++state.mEmergencyGrowths;
  return attempt();
}
