#pragma once

// TPendingCommandList: a lock-free list of commands that any thread pushes onto and one consumer
// takes whole, for owners that decide themselves when and where the commands run (the player
// engine's block-start, line-start and immediate lists). Unlike TCommandQueue's list it is
// whole at every instant, so that its consumer can also take commands out of it. The list
// holds one reference to each command; it keeps them newest first and hands them out oldest
// first.
//
//   list.Push(command);            // any thread, one compare-and-exchange
//   list.RunAll();                 // the consumer: runs and releases, oldest first
//
// Allocation-free. Commands pushed while RunAll runs wait for the next run. Only the consumer
// runs, releases or removes; pushes may go on meanwhile.

#include <atomic>

class TCommand;

class TPendingCommandList {
public:
  TPendingCommandList() = default;
  // Releases what is still listed, without running it.
  ~TPendingCommandList() { ReleaseAll(); }
  TPendingCommandList(const TPendingCommandList&) = delete;
  TPendingCommandList& operator=(const TPendingCommandList&) = delete;

  // Adds a reference to the command and pushes it.
  void Push(TCommand* command);
  // Adds a reference to each command and pushes them all at once, in the given order (null
  // entries are skipped): linked first, then one compare-and-exchange.
  void PushBatch(TCommand* const* commands, int count);

  // Takes the list whole and runs every command in arrival order, releasing each after its
  // run. An exception of a command passes on; that command and the ones not yet run are
  // released then.
  void RunAll();
  // Takes the list whole and releases every command without running it.
  void ReleaseAll();

  // Releases, without running them, the commands the predicate (TCommand& -> bool) accepts
  // and puts the others back in their order. Commands pushed during the removal stay in the
  // list and run after the kept ones, so that the order in which one sender pushed holds.
  template <class TPredicate>
  void RemoveCommandsIf(TPredicate&& predicate) {
    TCommand* kept = nullptr;
    TCommand** keptTail = &kept;
    TCommand* command = TakeAll();
    while (command) {
      TCommand* next = UnlinkCommand(command);
      if (predicate(*command)) {
        ReleaseCommand(command);
      } else {
        *keptTail = command;
        keptTail = LinkOf(command);
      }
      command = next;
    }
    PutBackOldest(kept);
  }

  bool IsEmpty() const { return mHead.load(std::memory_order_acquire) == nullptr; }

  // The list, oldest first, linked through TCommand::mNext; the list's references go with it.
  // Consumer only.
  TCommand* TakeAll();

private:
  // Puts a chain, oldest first, back behind every command pushed since it was taken.
  void PutBackOldest(TCommand* oldestFirst);
  static TCommand* UnlinkCommand(TCommand* command);
  static TCommand** LinkOf(TCommand* command);
  static void ReleaseCommand(TCommand* command);

  // The newest command; older ones follow through TCommand::mNext.
  std::atomic<TCommand*> mHead{nullptr};
};
