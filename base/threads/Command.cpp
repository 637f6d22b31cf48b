#include "base/threads/Command.h"

#include "base/threads/CommandPoolAllocator.h"

void TCommand::operator delete(void* memory) noexcept { TCommandPoolAllocator::Free(memory); }

void TDecRefCommand::Execute() {
  const TReferenceCountable* object = mObject;
  mObject = nullptr;
  if (object) {
    object->Release();
  }
}
