#include "base/threads/CommandList.h"

#include "base/threads/Command.h"

namespace {

// Unlinks and releases every command of a chain.
void ReleaseCommandChain(TCommand* command) {
  while (command) {
    TCommand* next = command->mNext;
    command->mNext = nullptr;
    command->Release();
    command = next;
  }
}

}  // namespace

void TCommandList::Push(TCommand* command) {
  command->AddReference();
  TCommand* head = mHead.load(std::memory_order_relaxed);
  do {
    command->mNext = head;
  } while (!mHead.compare_exchange_weak(head, command, std::memory_order_release, std::memory_order_relaxed));
}

TCommand* TCommandList::TakeAll() {
  TCommand* newestFirst = mHead.exchange(nullptr, std::memory_order_acquire);
  TCommand* oldestFirst = nullptr;
  while (newestFirst) {
    TCommand* next = newestFirst->mNext;
    newestFirst->mNext = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  return oldestFirst;
}

void TCommandList::RunAll() {
  TCommand* command = TakeAll();
  while (command) {
    TCommand* next = command->mNext;
    command->mNext = nullptr;
    try {
      command->Execute();
    } catch (...) {
      command->Release();
      ReleaseCommandChain(next);
      throw;
    }
    command->Release();
    command = next;
  }
}

void TCommandList::ReleaseAll() { ReleaseCommandChain(TakeAll()); }

