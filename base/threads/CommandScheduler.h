#pragma once

// TCommandScheduler: commands due at positions of a sample clock, run when the clock reaches
// them. Its owner advances the clock while it renders a block and splits the block at the
// next due command, so that each command takes effect at its exact sample:
//
//   int done = 0;
//   while (done < blockLength) {
//     const int length = scheduler.Advance(blockLength - done);  // runs what is due now
//     Render(done, length);
//     done += length;
//   }
//
// Not thread-safe and lock-free by design: one owner thread (normally the audio thread) uses
// a scheduler, or its owner guards it (the engine with a TSpinLock). Allocation-free: the
// pending list runs through the commands' own links; insertion is a linear walk, which suits
// short lists of pending parameter changes and timed commands. Exceptions from a command
// propagate to the caller; the command has left the list and is released all the same.

#include "base/core/ReferenceCountable.h"
#include "base/threads/Command.h"

#include <cstdint>

class TCommandScheduler : public TReferenceCountable {
public:
  TCommandScheduler() = default;
  ~TCommandScheduler() override;
  TCommandScheduler(const TCommandScheduler&) = delete;
  TCommandScheduler& operator=(const TCommandScheduler&) = delete;

  // Runs the command `delay` samples from now; at once when the delay is 0 or negative.
  // Commands due at the same position run in scheduling order.
  void Schedule(TCommand* command, int32_t delay);

  // Moves the clock by at most `amount` samples, stopping at the next due command, and runs
  // the commands due at the position where the call begins. Returns how far the clock moved.
  int32_t Advance(int32_t amount);

  // Runs every command due before `position` (one due exactly there stays) and sets the
  // clock to it.
  void RunUntil(int64_t position);

  // Advance for an owner that guards the scheduler with a lock and must not run commands
  // under it, in two halves, so that the taken commands run with the clock where they fall due
  // (a command that reads the clock or schedules again counts from its own position): TakeDue
  // unlinks the commands due at or before the clock, in due order and each with the
  // scheduler's reference, and leaves the clock; their chain (through mNext) goes to
  // RunTakenCommands after the lock is released; after they ran, AdvanceClock moves the clock
  // by at most `amount`, stopping at the next due command, runs nothing and returns how far it
  // moved.
  TCommand* TakeDue();
  int32_t AdvanceClock(int32_t amount);
  // Runs and releases a taken chain in order; when a command throws, the rest are released
  // without running and the exception passes on.
  static void RunTakenCommands(TCommand* chain);

  // Releases every pending command for which the predicate (TCommand& -> bool) answers true;
  // the rest keep their order.
  template <class TPredicate>
  void RemoveCommandsIf(TPredicate&& predicate) {
    bool removed = false;
    TCommand** link = &mPending;
    while (TCommand* command = *link) {
      if (predicate(*command)) {
        *link = command->mNext;
        command->mNext = nullptr;
        command->Release();
        removed = true;
      } else {
        link = &command->mNext;
      }
    }
    if (removed) {
      RecomputeDistance();
    }
  }

  // Releases every pending command; the distance becomes -1.
  void Clear();

  int64_t Now() const { return mNow; }
  // The distance from now to the next due command on the low 32 bits; -1 when unknown or
  // nothing is pending.
  int32_t Distance() const { return mDistance; }
  bool IsEmpty() const { return mPending == nullptr; }

private:
  void RecomputeDistance();
  // Unlinks the first command, sets the clock to its position, runs it and releases it.
  void RunFirst();

  int64_t mNow = 0;
  int32_t mDistance = -1;
  // Ordered by due position; the scheduler holds one reference to each.
  TCommand* mPending = nullptr;
};
