#pragma once

// THostCallGate: the one gate of the process's GUI side (every instance's GUI role, roles:
// ThreadManager.h). A host may call an instance from any of its threads (VST 2.4 names no
// thread, Linux hosts edit on one and save on another), and the GUI role's scopes only mark who
// acts in the role: a second thread entering it while the first is inside a long call (nested in
// the Audio role's place in the middle of a preset step) would act beside it. The gate makes the
// calls exclusive: one OS thread owns it at a time, for the whole of its outermost host call.
//
// - A host call that is not the audio process (the VST 2.4 dispatcher's opcodes but the events,
//   the VST3 controller, component state and view calls, an instance's creation and release, a
//   state save or load) enters it and waits for it: the state a second thread's call answers is
//   the state after the first thread's call. The owner enters it again at will (recursive): one
//   thread may act in several instances' GUI roles (the preferences reload), and it keeps the gate
//   through its nested roles (GUI, the Audio role's place in a preset step, GUI again).
// - Every path that acts in the GUI role in its thread's place (the shells' timer frames, the
//   role's commands run by a timer or a flush) only tries it and leaves the work for later when
//   another thread owns it: the timer never waits.
// - The Audio role is never gated: the audio thread, the mixing threads and the process call's
//   event delivery never enter the gate (checked in debug and sanitizer builds).
// - One gate for the process, not one per instance: a thread that owns one instance's side and
//   enters another's (the preferences reload) would otherwise wait for a second gate whose
//   owner may wait for the first.
//
// Lock order: the gate is taken before any of an instance's locks (role locks, drain locks, the
// X connection's); a thread that holds one of those only tries the gate.
//
// A call back into the host made while the gate is owned must not wait for the host's other
// thread: that thread may be waiting for the gate. Notifications (an edit's begin, value and
// end, a display update, a resize, a restart) are therefore queued while the calling thread owns
// the gate (QueueHostNotice) and sent, in their order, on that thread right after its outermost
// call released it; questions that the host answers at once (time, capabilities, names, rates)
// are asked directly. An instance that goes drops its queued notifications and waits for one
// being sent on another thread to return (DropHostNotices).

#include <functional>

class THostCallGate {
public:
  // Waits until no other thread owns the gate and takes it; counts a nested entry of the owner.
  static void Enter();
  // Takes the gate when no other thread owns it; never waits.
  static bool TryEnter();
  // Ends one entry; the outermost releases the gate and then sends the notifications queued
  // meanwhile.
  static void Leave();

  static bool IsOwnedByCallingThread();
  // True while a thread other than the calling one owns the gate.
  static bool IsOwnedElsewhere();

  // Queues a notification to the host when the calling thread owns the gate (answers true);
  // answers false and queues nothing otherwise: the caller sends it now. The sender is the
  // instance's key for DropHostNotices. A caller that may be the audio thread looks at
  // IsOwnedByCallingThread first, so that it makes no function (which may allocate) there.
  static bool QueueHostNotice(const void* sender, std::function<void()> notice);
  // Forgets the queued notifications of the sender (its instance goes), and waits until none of
  // its notifications is being sent by another thread.
  static void DropHostNotices(const void* sender);
  // The notifications queued and not sent yet.
  static int QueuedHostNotices();
};

// The gate for the scope's lifetime, waited for.
class TScopedHostCallGate {
public:
  TScopedHostCallGate() { THostCallGate::Enter(); }
  ~TScopedHostCallGate() { THostCallGate::Leave(); }
  TScopedHostCallGate(const TScopedHostCallGate&) = delete;
  TScopedHostCallGate& operator=(const TScopedHostCallGate&) = delete;
};

// The gate for the scope's lifetime when it was free (or the caller's already); never waits.
class TScopedHostCallGateTry {
public:
  TScopedHostCallGateTry() : mOwned(THostCallGate::TryEnter()) {}
  ~TScopedHostCallGateTry() {
    if (mOwned) {
      THostCallGate::Leave();
    }
  }
  TScopedHostCallGateTry(const TScopedHostCallGateTry&) = delete;
  TScopedHostCallGateTry& operator=(const TScopedHostCallGateTry&) = delete;
  bool Owns() const { return mOwned; }

private:
  bool mOwned;
};
