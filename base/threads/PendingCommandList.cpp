#include "base/threads/PendingCommandList.h"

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

// The chain in the other order.
TCommand* ReverseCommandChain(TCommand* command) {
  TCommand* reversed = nullptr;
  while (command) {
    TCommand* next = command->mNext;
    command->mNext = reversed;
    reversed = command;
    command = next;
  }
  return reversed;
}

}  // namespace

void TPendingCommandList::Push(TCommand* command) {
  command->AddReference();
  TCommand* head = mHead.load(std::memory_order_relaxed);
  do {
    command->mNext = head;
  } while (!mHead.compare_exchange_weak(head, command, std::memory_order_release, std::memory_order_relaxed));
}

void TPendingCommandList::PushBatch(TCommand* const* commands, int count) {
  // Linked newest first, as the list keeps them.
  TCommand* newest = nullptr;
  TCommand* oldest = nullptr;
  for (int i = 0; i < count; ++i) {
    TCommand* command = commands[i];
    if (!command) {
      continue;
    }
    command->AddReference();
    command->mNext = newest;
    newest = command;
    oldest = oldest ? oldest : command;
  }
  if (!newest) {
    return;
  }
  TCommand* head = mHead.load(std::memory_order_relaxed);
  do {
    oldest->mNext = head;
  } while (!mHead.compare_exchange_weak(head, newest, std::memory_order_release, std::memory_order_relaxed));
}

TCommand* TPendingCommandList::TakeAll() {
  return ReverseCommandChain(mHead.exchange(nullptr, std::memory_order_acquire));
}

void TPendingCommandList::RunAll() {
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

void TPendingCommandList::ReleaseAll() { ReleaseCommandChain(TakeAll()); }

TCommand* TPendingCommandList::UnlinkCommand(TCommand* command) {
  TCommand* next = command->mNext;
  command->mNext = nullptr;
  return next;
}

TCommand** TPendingCommandList::LinkOf(TCommand* command) { return &command->mNext; }

void TPendingCommandList::ReleaseCommand(TCommand* command) { command->Release(); }

void TPendingCommandList::PutBackOldest(TCommand* oldestFirst) {
  if (!oldestFirst) {
    return;
  }
  // The list keeps its newest command first: the chain goes at its old end, newest first.
  TCommand* const newestFirst = ReverseCommandChain(oldestFirst);
  TCommand* head = nullptr;
  if (mHead.compare_exchange_strong(head, newestFirst, std::memory_order_release, std::memory_order_acquire)) {
    return;
  }
  // Pushes came meanwhile. Pushers only link their own new command in front of the head, so
  // the oldest pushed command keeps a null link that nobody but this consumer writes.
  TCommand* oldestPushed = head;
  while (oldestPushed->mNext) {
    oldestPushed = oldestPushed->mNext;
  }
  oldestPushed->mNext = newestFirst;
}
