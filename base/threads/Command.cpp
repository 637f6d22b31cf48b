#include "base/threads/Command.h"

#include "base/threads/CommandPoolAllocator.h"
#include "base/threads/CommandPoolGlobals.h"

void* TCommand::operator new(std::size_t byteCount) noexcept {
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

void TCommand::operator delete(void* memory) noexcept { TCommandPoolAllocator::Free(memory); }

void TDecRefCommand::Execute() {
  const TReferenceCountable* object = mObject;
  mObject = nullptr;
  if (object) {
    object->Release();
  }
}
