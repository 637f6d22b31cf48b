#include "base/threads/CommandPoolGlobals.h"

#include "base/threads/SpinLock.h"
#include "base/threads/ThreadManager.h"

TCommandPoolGlobals::TCommandPoolGlobals() : mAudioAllocator(new TCommandPoolAllocator()) {
  const int processors = HardwareThreadCount();
  if (processors >= 2) {
    mSlaveAllocators.reserve(static_cast<std::size_t>(processors));
    for (int i = 0; i < processors; ++i) {
      mSlaveAllocators.emplace_back(new TCommandPoolAllocator());
    }
  }
  mSharedAllocator = new TCommandPoolAllocator();
  mReady.store(true, std::memory_order_release);
}

TCommandPoolGlobals::~TCommandPoolGlobals() { mReady.store(false, std::memory_order_release); }

void* TCommandPoolGlobals::Allocate(std::size_t byteCount) noexcept {
  try {
    TThreadManager* manager = TThreadManager::Instance();
    if (manager) {
      if (manager->CurrentRole() == kThreadRoleAudio) {
        return mAudioAllocator->Allocate(byteCount);
      }
      if (manager->IsAudioSlave()) {
        const std::size_t index = static_cast<std::size_t>(manager->SlaveIndex());
        if (index < mSlaveAllocators.size()) {
          return mSlaveAllocators[index]->Allocate(byteCount);
        }
      }
    }
    TCriticalSection::TScopedLock lock(mSharedLock);
    return mSharedAllocator->Allocate(byteCount);
  } catch (...) {
    // Out of memory while growing: no memory came back, and the command is not made.
    return nullptr;
  }
}
