#pragma once

// A memory barrier on every thread of the process at once (Linux's membarrier, private
// expedited): when FenceAllThreads returns, each thread of the process that ran meanwhile has
// passed a full barrier. It lets one side of a Dekker-style handshake (store one word, then
// look at another) go without a fence of its own, the other side paying for both: the
// command queues' ring posts store a slot and then look at the pending mask with plain moves,
// and a drain that clears mask bits fences every thread before it looks at the queues again.
//
// The kernel must offer it; the process registers for it once, when CanFenceAllThreads is
// first asked. Callers take the fenceless road only when it answers true.

// Registers on the first call (a system call, so not from a real-time thread first).
bool CanFenceAllThreads();
// A system call that waits for every processor running a thread of the process: not on a
// real-time thread. Only after CanFenceAllThreads answered true. False when the kernel refused
// it after all (a process forked after the registration is not registered): then no barrier
// was passed, and the caller must not rely on one.
bool FenceAllThreads();
